// The floating-point environment the engine computes in, set up for the
// length of a library call and handed back to the caller as it was: the
// x87 unit at extended precision, SSE at nearest without flushing, every
// exception masked so that faults leave sticky flags instead of traps, and
// the flags clear. A control word is written only where the caller's
// differs; the caller's sticky flags come back exactly.
#pragma once

#include <cstdint>

#if !defined(__x86_64__)
#include <cfenv>
#endif

namespace veltrix::api {

#if defined(__x86_64__)

class TFpEnvironmentScope {
 public:
  // Extended precision, to nearest, all six exceptions masked.
  static constexpr std::uint16_t EngineControl = 0x037F;
  // To nearest, all six exceptions masked, no flush-to-zero, no
  // denormals-are-zero, flags clear.
  static constexpr std::uint32_t EngineMxcsr = 0x1F80;
  static constexpr std::uint16_t StatusFlags = 0x00FF;  // the six flags, stack fault, summary

  TFpEnvironmentScope() {
    asm volatile("fnstcw %0" : "=m"(Control_) : : "memory");
    asm volatile("fnstsw %0" : "=m"(Status_) : : "memory");
    asm volatile("stmxcsr %0" : "=m"(Mxcsr_) : : "memory");
    // Flags go before the control word: a pending unmasked exception would
    // otherwise trap on the next x87 instruction.
    if ((Status_ & StatusFlags) != 0) asm volatile("fnclex" : : : "memory");
    if (Control_ != EngineControl) LoadControl(EngineControl);
    if (Mxcsr_ != EngineMxcsr) LoadMxcsr(EngineMxcsr);
  }

  // Each write is made only where the state differs from the caller's: a
  // control word load and a flag clear cost more than the reads.
  ~TFpEnvironmentScope() {
    if ((Status_ & StatusFlags) != 0) {
      RestoreX87WithFlags();
    } else {
      if ((X87Status() & StatusFlags) != 0) asm volatile("fnclex" : : : "memory");
      if (Control_ != EngineControl) LoadControl(Control_);
    }
    if (Mxcsr() != Mxcsr_) LoadMxcsr(Mxcsr_);
  }

  // Clears the flags between two evaluations inside the scope, where the
  // control words are the engine's.
  static void ClearFlags() {
    asm volatile("fnclex" : : : "memory");
    LoadMxcsr(EngineMxcsr);
  }

  TFpEnvironmentScope(const TFpEnvironmentScope&) = delete;
  TFpEnvironmentScope& operator=(const TFpEnvironmentScope&) = delete;

 private:
  static std::uint16_t X87Status() {
    std::uint16_t status;
    asm volatile("fnstsw %0" : "=am"(status) : : "memory");
    return status;
  }
  static std::uint32_t Mxcsr() {
    std::uint32_t mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
    return mxcsr;
  }
  static void LoadControl(std::uint16_t control) { asm volatile("fldcw %0" : : "m"(control) : "memory"); }
  static void LoadMxcsr(std::uint32_t mxcsr) { asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory"); }

  // The caller had x87 flags set: only a whole environment load puts them
  // back. Rare, since the caller's own double arithmetic runs on SSE.
  void RestoreX87WithFlags() const {
    struct {
      std::uint32_t Control, Status, Tag, Rest[4];
    } environment;
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment.Control = (environment.Control & 0xFFFF0000u) | Control_;
    environment.Status = (environment.Status & ~std::uint32_t{StatusFlags}) | (Status_ & StatusFlags);
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
  }

  std::uint16_t Control_ = 0;
  std::uint16_t Status_ = 0;
  std::uint32_t Mxcsr_ = 0;
};

#else

// Elsewhere the C library's whole environment, set to its default.
class TFpEnvironmentScope {
 public:
  TFpEnvironmentScope() {
    std::feholdexcept(&Saved_);
    std::fesetenv(FE_DFL_ENV);
  }
  ~TFpEnvironmentScope() { std::fesetenv(&Saved_); }
  static void ClearFlags() { std::feclearexcept(FE_ALL_EXCEPT); }
  TFpEnvironmentScope(const TFpEnvironmentScope&) = delete;
  TFpEnvironmentScope& operator=(const TFpEnvironmentScope&) = delete;

 private:
  std::fenv_t Saved_;
};

#endif

}  // namespace veltrix::api
