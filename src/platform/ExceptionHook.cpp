// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ExceptionHook.h"

#include <utility>

namespace {
ExceptionHook& Hook() {
  static ExceptionHook hook;
  return hook;
}
}  // namespace

void SetExceptionHook(ExceptionHook hook) { Hook() = std::move(hook); }

const ExceptionHook& CurrentExceptionHook() { return Hook(); }

void DeliverException(std::exception_ptr error) {
  // Copy first: the hook may install another hook while it runs.
  ExceptionHook hook = Hook();
  if (hook) hook(error);
}
