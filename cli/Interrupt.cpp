/*
 * Turns SIGINT into a flag: one process-wide atomic pointer names the token that the handler sets
 * and InterruptRequested reads.
 */
#include "Interrupt.h"

#include <atomic>

namespace veltrix {

namespace {

std::atomic<TCancelToken*> InterruptToken{nullptr};
static_assert(std::atomic<TCancelToken*>::is_always_lock_free, "read by a signal handler");

extern "C" void OnInterrupt(int) {
  if (TCancelToken* token = InterruptToken.load()) token->store(true);
}

}  // namespace

bool InterruptRequested() {
  const TCancelToken* token = InterruptToken.load();
  return token != nullptr && token->load();
}

TInterruptScope::TInterruptScope(TCancelToken& token) {
  // The token goes in before the handler and comes out after it, so the handler finds it for as
  // long as it is installed.
  InterruptToken.store(&token);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, &Previous_);
}

TInterruptScope::~TInterruptScope() {
  sigaction(SIGINT, &Previous_, nullptr);
  InterruptToken.store(nullptr);
}

}  // namespace veltrix
