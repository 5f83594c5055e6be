/*
 * Gives each exception class its class-macro implementation and routes exceptions that no caller
 * can take, either to a reporter the application installs or to stderr. The reporter is one shared
 * std::function that SetExceptionReporter swaps and ReportException reads.
 */
#include "Exceptions.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace fw {

FW_IMPLEMENT_CLASS(Exception)
FW_IMPLEMENT_CLASS(EAbort)
FW_IMPLEMENT_CLASS(EConvertError)
FW_IMPLEMENT_CLASS(EListError)
FW_IMPLEMENT_CLASS(EStringListError)
FW_IMPLEMENT_CLASS(EInvalidOperation)
FW_IMPLEMENT_CLASS(EInvalidCast)
FW_IMPLEMENT_CLASS(EInvalidPointer)
FW_IMPLEMENT_CLASS(EOutOfMemory)
FW_IMPLEMENT_CLASS(EResNotFound)
FW_IMPLEMENT_CLASS(EStreamError)
FW_IMPLEMENT_CLASS(EFileStreamError)
FW_IMPLEMENT_CLASS(EFOpenError)
FW_IMPLEMENT_CLASS(EFCreateError)
FW_IMPLEMENT_CLASS(EReadError)
FW_IMPLEMENT_CLASS(EWriteError)
FW_IMPLEMENT_CLASS(EClassNotFound)
FW_IMPLEMENT_CLASS(EComponentError)
FW_IMPLEMENT_CLASS(EPropertyError)
FW_IMPLEMENT_CLASS(EVariantError)
FW_IMPLEMENT_CLASS(EMathError)
FW_IMPLEMENT_CLASS(EZeroDivide)
FW_IMPLEMENT_CLASS(EOverflow)
FW_IMPLEMENT_CLASS(EIntOverflow)
FW_IMPLEMENT_CLASS(ERangeError)
FW_IMPLEMENT_CLASS(EOSError)

void Abort() { throw EAbort("Operation aborted"); }

namespace {

// A function-local static is built on first use, whatever order other files' statics start in.
TExceptionReporter& InstalledReporter() {
  static TExceptionReporter handler;
  return handler;
}

}  // namespace

void ReportException(TObject* Sender) {
  std::exception_ptr p = std::current_exception();
  // Outside a catch block nothing is current, so nothing is reported.
  if (!p) return;
  // An installed reporter receives every exception, EAbort included.
  if (InstalledReporter()) {
    InstalledReporter()(Sender);
    return;
  }
  try {
    std::rethrow_exception(p);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Unknown exception\n");
  }
}

TExceptionReporter SetExceptionReporter(TExceptionReporter handler) {
  return std::exchange(InstalledReporter(), std::move(handler));
}

}  // namespace fw
