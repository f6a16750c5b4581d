// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <functional>

// The application-wide error hook (the program installs one: ErrorHook, in
// platform/Application.h). An error that escapes an event handler (or a
// Guard() block) reaches the hook installed at that moment, and the handler
// that raised it ends there; with no hook installed the error is dropped.
using ExceptionHook = std::function<void(std::exception_ptr)>;

void SetExceptionHook(ExceptionHook hook);
const ExceptionHook& CurrentExceptionHook();
void DeliverException(std::exception_ptr error);

// Runs fn; an exception it throws goes to the installed hook instead of
// unwinding further. Handlers that can fail run their body through this, so
// an error never has to unwind through the toolkit's own frames.
template <typename Fn>
void Guard(Fn&& fn) {
  try {
    fn();
  } catch (...) {
    DeliverException(std::current_exception());
  }
}
