/*
 * Routes every message box, dialog and beep to one replaceable service held in a function-local
 * static, which starts as the console service. MessageBoxRequest turns MB_ flags into the buttons,
 * default answer, cancel answer and icon that a service acts on, and ShowMessageBox sends that
 * request to whichever service is installed. The console service prints each request to stderr and
 * gives the default answer. The scripted service records requests and replies from its queues.
 * TMessageServiceScope swaps a service in and restores the previous one when it ends.
 */
#include "MessageService.h"

#include <cstdio>

namespace fw {

namespace {

std::unique_ptr<TMessageService>& Installed() {
  // Created on the first call, so MessageService never dereferences an empty pointer.
  static std::unique_ptr<TMessageService> service = std::make_unique<TConsoleMessageService>();
  return service;
}

const char* IconName(TMessageIcon i) {
  switch (i) {
    case TMessageIcon::Warning: return "warning";
    case TMessageIcon::Error: return "error";
    case TMessageIcon::Information: return "information";
    case TMessageIcon::Question: return "question";
    // None and any other value give "", so no icon name is printed.
    default: return "";
  }
}

}  // namespace

TMessageRequest MessageBoxRequest(const std::string& text, const std::string& caption, unsigned flags) {
  TMessageRequest r;
  r.Kind = TMessageKind::MessageBox;
  r.Text = text;
  r.Caption = caption;
  r.Flags = flags;
  // The low four bits choose the button set. MB_ABORTRETRYIGNORE and MB_YESNO set no CancelButton,
  // so it stays 0 and Esc gives no answer.
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: r.Buttons = {IDOK, IDCANCEL}; r.CancelButton = IDCANCEL; break;
    case MB_ABORTRETRYIGNORE: r.Buttons = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: r.Buttons = {IDYES, IDNO, IDCANCEL}; r.CancelButton = IDCANCEL; break;
    case MB_YESNO: r.Buttons = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: r.Buttons = {IDRETRY, IDCANCEL}; r.CancelButton = IDCANCEL; break;
    // MB_OK and any unknown type show OK alone, which also answers Esc.
    default: r.Buttons = {IDOK}; r.CancelButton = IDOK; break;
  }
  if (flags & MB_HELP) r.Buttons.push_back(IDHELP);
  // Bits 8 to 11 index the buttons: MB_DEFBUTTON2 gives 1. MB_YESNO|MB_DEFBUTTON3 gives 2, past a
  // two-button list, so IDYES is chosen; with MB_HELP added, index 2 is IDHELP.
  std::size_t def = (flags & MB_DEFMASK) >> 8;
  r.DefaultButton = r.Buttons[def < r.Buttons.size() ? def : 0];
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: r.Icon = TMessageIcon::Error; break;
    case MB_ICONQUESTION: r.Icon = TMessageIcon::Question; break;
    case MB_ICONWARNING: r.Icon = TMessageIcon::Warning; break;
    case MB_ICONINFORMATION: r.Icon = TMessageIcon::Information; break;
    default: r.Icon = TMessageIcon::None; break;
  }
  return r;
}

TMessageService& MessageService() { return *Installed(); }

std::unique_ptr<TMessageService> SetMessageService(std::unique_ptr<TMessageService> service) {
  // A null argument installs the console service, so an empty service is never installed.
  if (!service) service = std::make_unique<TConsoleMessageService>();
  std::swap(service, Installed());
  return service;
}

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return MessageService().MessageBox(MessageBoxRequest(text, caption, flags));
}

int TConsoleMessageService::MessageBox(const TMessageRequest& request) {
  // Prints "[Caption: warning] Text", or "[Caption] Text" when there is no icon.
  std::fprintf(stderr, "[%s%s%s] %s\n", request.Caption.c_str(), request.Icon == TMessageIcon::None ? "" : ": ",
               IconName(request.Icon), request.Text.c_str());
  return request.DefaultButton;
}

bool TConsoleMessageService::ExecuteDialog(TDialogRequest& request) {
  std::fprintf(stderr, "[%s] %s: cancelled\n", request.Kind.c_str(), request.Caption.c_str());
  return false;
}

void TConsoleMessageService::Beep(unsigned) {}

int TScriptedMessageService::MessageBox(const TMessageRequest& request) {
  Requests.push_back(request);
  // The request is recorded before answering, even when no scripted answers are left.
  if (Answers.empty()) return request.DefaultButton;
  int a = Answers.front();
  Answers.pop_front();
  return a;
}

bool TScriptedMessageService::ExecuteDialog(TDialogRequest& request) {
  Dialogs.push_back(request);
  if (DialogAnswers.empty()) return false;
  auto answer = std::move(DialogAnswers.front());
  DialogAnswers.pop_front();
  // A null function in the queue cancels, as an empty queue does.
  return answer ? answer(request) : false;
}

void TScriptedMessageService::Beep(unsigned type) { Beeps.push_back(type); }

// Counts every call, even when EscapeAt is 0. With EscapeAt 3, the calls give false, false, true,
// true and so on.
bool TScriptedMessageService::EscapePending() { return ++EscapeQuestions >= EscapeAt && EscapeAt > 0; }

TMessageServiceScope::TMessageServiceScope(std::unique_ptr<TMessageService> service)
    : previous_(SetMessageService(std::move(service))) {}

// Restores what this scope replaced, so nested scopes must end in reverse order.
TMessageServiceScope::~TMessageServiceScope() { SetMessageService(std::move(previous_)); }

}  // namespace fw
