/* The C interface from a C99 program: every entry called once, the answer
 * checked. Exits 0 when all agree. */
#include <veltrix/veltrix.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;

/* A failed check is only counted and named on stderr, so the later ones still run. */
static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

int main(void) {
  static const char text[] = "x*y + 1/z";
  /* The length passed leaves out the terminating NUL. */
  vx_expression *e = vx_parse(VX_REAL, NULL, text, sizeof text - 1);
  vx_value v[3] = {{2, 0}, {3, 0}, {0, 0}};
  vx_result r, rows[2];
  char buffer[32];
  vx_expression *bad;
  static const char badText[] = "2*";
  static const double xs[2] = {2, 4}, y = 3;
  const double *columns[3] = {xs, &y, NULL};
  /* Strides are in bytes: xs advances one double per row, while stride 0 rereads the same y. */
  const ptrdiff_t strides[3] = {sizeof xs[0], 0, 0};
  double values[2];
  unsigned char statuses[2], faults[2];
  signed char errors[2];

  check(e != NULL && vx_message_count(e) == 0, "parse");
  r = vx_evaluate(e, v[0], v[1], v[2]);
  /* With x=2, y=3, z=0 the product gives 6 and 1/0 adds nothing to it; the division shows up only
     in status 1 and error 4. */
  check(r.status == 1 && r.value.re == 6 && r.error == 4 && r.fault == 0, "evaluate");
  check(strcmp(vx_error_text(r.error), "Division by zero") == 0, "error text");
  check(vx_format(VX_REAL, r.value, 3, buffer, sizeof buffer) == 5, "format length");
  check(strcmp(buffer, "6.000") == 0, "format text");
  check(vx_evaluate_many(e, 1, v, rows, 0) == 0 && rows[0].value.re == 6, "many");
  check(vx_evaluate_until(e, 1, v, rows, 1, NULL) == 0 && rows[0].status == 1, "until");
  check(vx_evaluate_columns(e, 2, columns, strides, values, statuses, errors, faults, 0, NULL) == 0,
        "columns");
  /* Row 1 is 4*3 = 12, and its NULL z column again ends in the division error. */
  check(values[1] == 12 && statuses[1] == 1 && errors[1] == 4 && faults[1] == 0, "columns' rows");
  vx_free(e);

  /* A text that fails to parse still yields an object, which holds the messages, evaluates to
     status 3 and needs freeing. */
  bad = vx_parse(VX_COMPLEX, "x", badText, sizeof badText - 1);
  check(vx_message_count(bad) == 1, "message count");
  check(strcmp(vx_message(bad, 0), "Factor expected") == 0, "message");
  check(vx_message_position(bad, 0) == 2, "position");
  check(vx_evaluate(bad, v[0], v[1], v[2]).status == 3, "status 3");
  vx_free(bad);

  /* Fault 0 has no text, hence NULL instead of an empty string. */
  check(vx_fault_text(0) == NULL && strcmp(vx_fault_text(3), "Floating point overflow") == 0,
        "fault text");
  check(strcmp(vx_version(), "0.2.0") == 0, "version");
  return failures == 0 ? 0 : 1;
}
