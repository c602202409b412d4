/* Evaluates an expression in x for each value given after it, as a C
 * program linking libveltrix: a text that does not parse is shown with a
 * caret under each message's position.
 *
 *   veltrix-evaluate "sqrt(x) + 1/x" 4 0 -1 */
#include <veltrix/veltrix.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void show_messages(const vx_expression *e, const char *text) {
  int k;
  fprintf(stderr, "%s\n", text);
  for (k = 0; k < vx_message_count(e); ++k) {
    const long position = vx_message_position(e, k);
    long column;
    if (position >= 0) {
      /* One column per character; the text is taken to be ASCII here. */
      for (column = 0; column < position; ++column) fputc(' ', stderr);
      fprintf(stderr, "^ %s\n", vx_message(e, k));
    } else {
      fprintf(stderr, "%s\n", vx_message(e, k));
    }
  }
}

int main(int argc, char **argv) {
  vx_expression *e;
  int k, worst = 0;
  if (argc < 2) {
    fprintf(stderr, "usage: %s EXPRESSION [X...]\n", argv[0]);
    return 2;
  }
  e = vx_parse(VX_REAL, "x", argv[1], strlen(argv[1]));
  if (e == NULL) {
    fprintf(stderr, "out of memory\n");
    return 2;
  }
  if (vx_message_count(e) > 0) {
    show_messages(e, argv[1]);
    vx_free(e);
    return 3;
  }
  for (k = 2; k < argc; ++k) {
    const vx_value x = {strtod(argv[k], NULL), 0};
    const vx_value zero = {0, 0};
    const vx_result r = vx_evaluate(e, x, zero, zero);
    char answer[64];
    if (r.status == 4) {
      printf("x = %s: %s\n", argv[k], vx_fault_text(r.fault));
    } else {
      vx_format(VX_REAL, r.value, 6, answer, sizeof answer);
      printf("x = %s: %s", argv[k], answer);
      if (r.error >= 0) printf("  (%s)", vx_error_text(r.error));
      printf("\n");
    }
    if (r.status > worst) worst = r.status;
  }
  vx_free(e);
  return worst;
}
