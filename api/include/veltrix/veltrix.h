/* libveltrix: the Veltrix engine as a library. An expression text is parsed
 * once for a number mode and its variable letters, then evaluated for any
 * number of values, with exact 80-bit intermediates, a named message for
 * every guarded numeric fault, and the same bits on every thread.
 *
 * Every function may be called from any thread. No function throws, writes
 * to stdout or stderr, or ends the process on any input; bad arguments give
 * the neutral value that each entry names. An evaluation leaves the caller's
 * floating-point environment (x87 control word, MXCSR, exception flags) as
 * it found it, whatever that environment was. */
#ifndef VELTRIX_VELTRIX_H
#define VELTRIX_VELTRIX_H

#include <stddef.h>

#if defined(__GNUC__)
#define VX_API __attribute__((visibility("default")))
#else
#define VX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The number mode: real arithmetic, or complex arithmetic with i. */
typedef enum vx_mode { VX_REAL = 0, VX_COMPLEX = 1 } vx_mode;

/* A value of a variable or of an answer; im is 0 in real mode. */
typedef struct vx_value { double re, im; } vx_value;

/* A parsed expression: its messages, or its compiled program. Opaque; made by
 * vx_parse, released by vx_free. Immutable after vx_parse, so any number of
 * threads may evaluate one expression at once. */
typedef struct vx_expression vx_expression;

/* What one evaluation gave. */
typedef struct vx_result {
  int status;     /* 0 an answer; 1 an answer and an evaluation error; 3 the text did not
                     parse; 4 a fault ended it (or it was stopped), no answer: veltrix-cli's
                     statuses */
  vx_value value; /* the value; (0, 0) when status is 3 or 4 */
  int error;      /* code 0 to 18 of the last evaluation error raised, -1 for none
                     (always -1 when status is 3 or 4) */
  int fault;      /* 0 none, 1 division by zero, 2 invalid operation, 3 overflow */
} vx_result;

/* Parses length bytes of UTF-8 text for the mode; a NUL byte among them is a
 * character of the text (one that does not belong to the language). letters
 * names the first, second and third variable, in that order (NUL-terminated
 * UTF-8; NULL means "xyz"; "" means no variable). Returns NULL when memory
 * runs out, text is NULL or mode is neither VX_REAL nor VX_COMPLEX; otherwise
 * an expression to release with vx_free, which either has messages or can be
 * evaluated. A literal beyond the double range ends the parse with the
 * overflow fault: such an expression has no messages and every evaluation of
 * it gives status 4 with fault 3. Safe on several threads at once. */
VX_API vx_expression *vx_parse(vx_mode mode, const char *letters, const char *text, size_t length);

/* The number of parse messages: 0 when the text parsed and can be evaluated,
 * at most 5 (four messages, then "Too many Parsing Errors"; no empty line).
 * 0 for NULL. */
VX_API int vx_message_count(const vx_expression *e);

/* Message k (0-based) as the window lists it, e.g. "Factor expected"; letters
 * that are not valid give the message the window shows for them. NULL when e
 * is NULL or k is not below vx_message_count(e). Valid until vx_free(e). */
VX_API const char *vx_message(const vx_expression *e, int k);

/* The 0-based index, in characters (code points) of the text, of the token at
 * which message k was recorded (the end of the text for a message recorded
 * there); for the fifth line, "Too many Parsing Errors", that of the fifth
 * message. -1 for a message about the letters, which are not in the text, and
 * when e is NULL or k is out of range. */
VX_API long vx_message_position(const vx_expression *e, int k);

/* One evaluation of e for the values of its first, second and third variable
 * (the im parts are ignored in real mode): exactly what one repetition of
 * veltrix-cli's Evaluate command gives for the same text, mode, letters and
 * values. A value that is not finite (NaN or an infinity, which no text can
 * give) makes status 4 with fault 2. e with messages, or NULL: status 3,
 * value (0, 0), error -1, fault 0. */
VX_API vx_result vx_evaluate(const vx_expression *e, vx_value v1, vx_value v2, vx_value v3);

/* vx_evaluate for each of count rows: values holds count rows of 3 (first,
 * second, third variable), results receives count results, in order; the rows
 * are shared among jobs worker threads (0: every hardware thread; a negative
 * count counts as 1). Returns 0, or -1 (writing nothing) when e is NULL or has
 * messages, or values or results is NULL while count is not 0. */
VX_API int vx_evaluate_many(const vx_expression *e, size_t count, const vx_value *values,
                            vx_result *results, int jobs);

/* As vx_evaluate_many, and stops within half a second of *stop becoming
 * nonzero, also inside one long point: integrals poll it. Another thread sets
 * it with an atomic store (__atomic_store_n, or std::atomic_ref<int> in C++),
 * a signal handler with a plain store. Returns 1 when it stopped, and the rows not
 * finished then have status 4, value (0, 0), error -1 and fault 0; returns 0
 * when every row finished, -1 as vx_evaluate_many. stop NULL never stops. */
VX_API int vx_evaluate_until(const vx_expression *e, size_t count, const vx_value *values,
                             vx_result *results, int jobs, const volatile int *stop);

/* As vx_evaluate_until over values held in columns, as array libraries hold
 * them: point k's value of variable v (0 first, 1 second, 2 third) is the
 * double at byte offset k * strides[v] from values[v] (in complex mode two
 * doubles there, re then im). A stride may be 0 (one value for every point)
 * or negative; values[v] NULL means 0 at every point. Point k's result goes
 * to value[k] (value[2k] and value[2k + 1], re and im, in complex mode),
 * status[k], error[k] and fault[k], as vx_evaluate gives them. Returns 0,
 * 1 when it stopped (the points not finished then as there), or -1 (writing
 * nothing) when e is NULL or has messages, or values, strides or an output
 * is NULL while count is not 0. */
VX_API int vx_evaluate_columns(const vx_expression *e, size_t count, const double *const values[3],
                               const ptrdiff_t strides[3], double *value, unsigned char *status,
                               signed char *error, unsigned char *fault, int jobs,
                               const volatile int *stop);

/* The answer text of value as veltrix-cli prints it with decimals 0 to 9 (in
 * real mode im is ignored); for a value that is not finite, what the answer
 * text writes for one. Writes at most size - 1 bytes and a NUL into buffer,
 * and returns the text's whole length, as snprintf does: a NULL buffer with
 * size 0 just measures. Decimals outside 0 to 9, or a mode that is neither,
 * return 0 and write an empty text where they can. */
VX_API size_t vx_format(vx_mode mode, vx_value value, int decimals, char *buffer, size_t size);

/* The evaluation error's message for code 0 to 18, e.g. "Division by zero";
 * NULL for any other code. */
VX_API const char *vx_error_text(int code);

/* "Floating point division by zero" (1), "Invalid floating point operation"
 * (2), "Floating point overflow" (3); NULL for 0 and any other number. */
VX_API const char *vx_fault_text(int fault);

/* Releases e and its messages; NULL is allowed. e must not be in use. */
VX_API void vx_free(vx_expression *e);

/* The library's version, "0.2.0". */
VX_API const char *vx_version(void);

#ifdef __cplusplus
}
#endif

#endif /* VELTRIX_VELTRIX_H */
