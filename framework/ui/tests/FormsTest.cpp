/*
 * Tests that drive a small form framework through Qt events: the fixture builds one form with an
 * edit, a memo and three buttons, and each test shows it, sends keys or mouse events to the
 * widgets under the controls, then checks clicks, focus, modal results, closing and exception
 * reporting. Every button click lands in clicks as its caption without the hotkey marker, so
 * expectations compare plain names. Message boxes go to the fixture's messages service, which
 * records each request and hands out queued answers. The application is left terminated by the
 * last test, so that test has to stay last.
 */
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Exceptions.h"
#include "Scope.h"
#include "ShownBoxes.h"
#include "StdCtrls.h"
#include "UiTest.h"

namespace fw::test {
namespace {

// A dialog-like form: an edit, a memo, an OK button (default), a Cancel
// button (cancel) and "E&xit".
class FormsTest : public UiTest {
protected:
  // The form has no owner and belongs to the unique_ptr; each control gets the form as owner and
  // parent through Add. OK carries mrOk and Cancel carries mrCancel, while Exit gets no modal
  // result, so clicking Exit ends no modal loop.
  FormsTest() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(100, 100, 320, 240);
    edit = Add<TEdit>(10, 10);
    memo = Add<TMemo>(10, 40);
    ok = Add<TButton>(10, 150);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel = Add<TButton>(100, 150);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    exitButton = Add<TButton>(190, 150);
    exitButton->SetCaption("E&xit");
    // b is captured by value because the loop variable changes. "E&xit" is logged as "Exit".
    for (TButton* b : {ok, cancel, exitButton})
      b->OnClick = [this, b](TObject*) { clicks.push_back(StripHotkey(b->Caption())); };
  }
  template <class T>
  T* Add(int x, int y) {
    // Only the position is set; the control keeps its default size.
    T* c = new T(form.get());
    c->SetParent(form.get());
    c->SetLeft(x);
    c->SetTop(y);
    return c;
  }
  // Focus can arrive only after events are pumped, so this waits for it. The ASSERT leaves only
  // this helper, and gtest still marks the test as failed.
  void Focus(TWinControl* c) {
    c->SetFocus();
    ASSERT_TRUE(PumpUntil([c] { return c->Focused(); }));
  }

  // Declared before the control pointers, so it exists when the constructor body fills them. Those
  // pointers do not own their controls.
  std::unique_ptr<TForm> form;
  TEdit* edit;
  TMemo* memo;
  TButton *ok, *cancel, *exitButton;
  std::vector<std::string> clicks;
};

TEST_F(FormsTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  ShowActive(form.get());
  Focus(edit);
  // The last argument is the text the key types: "\r" for Enter, "\x1b" for Esc.
  Key(WidgetOf(edit), Qt::Key_Return, Qt::NoModifier, "\r");
  Key(WidgetOf(edit), Qt::Key_Escape, Qt::NoModifier, "\x1b");
  EXPECT_EQ(clicks, (std::vector<std::string>{"OK", "Cancel"}));
  // Enter first sets mrOk; Esc then clicks Cancel, and its mrCancel is the last result written.
  EXPECT_EQ(form->ModalResult(), mrCancel);
  // A focused button is the one that Enter presses.
  clicks.clear();
  Focus(exitButton);
  Key(WidgetOf(exitButton), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(clicks, (std::vector<std::string>{"Exit"}));
  // A memo that wants returns keeps Enter for a new line.
  clicks.clear();
  Focus(memo);
  Key(WidgetOf(memo), Qt::Key_A, Qt::NoModifier, "a");
  Key(WidgetOf(memo), Qt::Key_Return, Qt::NoModifier, "\r");
  Key(WidgetOf(memo), Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_TRUE(clicks.empty());
  // A new line is stored as "\r\n", so "a", Enter, "b" give two lines.
  EXPECT_EQ(memo->Text(), "a\r\nb");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  memo->SetWantReturns(false);
  // With WantReturns off, Enter goes past the focused memo to the default button and adds no new
  // line.
  Key(WidgetOf(memo), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(clicks, (std::vector<std::string>{"OK"}));
  EXPECT_EQ(memo->Text(), "a\r\nb");
}

TEST_F(FormsTest, AcceleratorsPressButtons) {
  ShowActive(form.get());
  Focus(edit);
  // Alt+X reaches Exit through its "&x" hotkey, and the edit does not get the letter.
  Key(WidgetOf(edit), Qt::Key_X, Qt::AltModifier, "x");
  EXPECT_EQ(clicks, (std::vector<std::string>{"Exit"}));
  EXPECT_EQ(edit->Text(), "");
  // Without Alt a letter is text in an edit, and an accelerator on a button.
  Key(WidgetOf(edit), Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(edit->Text(), "x");
  Focus(ok);
  // A plain x on a focused button acts as the accelerator, so Exit is logged a second time.
  Key(WidgetOf(ok), Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(clicks, (std::vector<std::string>{"Exit", "Exit"}));
}

TEST_F(FormsTest, KeyPreviewLetsTheFormSeeKeysFirst) {
  std::vector<std::string> log;
  form->SetKeyPreview(true);
  form->OnKeyDown = [&](TObject*, Word& k, TShiftState) {
    log.push_back("form " + std::to_string(k));
    // Setting the key to zero consumes it, so the edit's handler never sees it.
    if (k == VK_F2) k = 0;
  };
  edit->OnKeyDown = [&](TObject*, Word& k, TShiftState) { log.push_back("edit " + std::to_string(k)); };
  ShowActive(form.get());
  Focus(edit);
  Key(WidgetOf(edit), Qt::Key_F3);
  Key(WidgetOf(edit), Qt::Key_F2);
  // 114 and 113 are the virtual key codes of F3 and F2. F3 reaches both handlers, and F2 stops at
  // the form.
  EXPECT_EQ(log, (std::vector<std::string>{"form 114", "edit 114", "form 113"}));
}

TEST_F(FormsTest, ShowModalRunsUntilAButtonGivesAResult) {
  std::vector<std::string> shown;
  form->OnShow = [&](TObject*) { shown.push_back("show"); };
  form->OnClose = [&](TObject*, TCloseAction& a) { shown.push_back(a == caHide ? "close hide" : "close"); };
  // A zero-delay timer fires only once ShowModal's loop is pumping, and the click sets mrOk, which
  // ends that loop.
  QTimer::singleShot(0, [this] { ok->Click(); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_FALSE(form->Visible());
  // A modal form's OnClose is offered caHide as its action.
  EXPECT_EQ(shown, (std::vector<std::string>{"show", "close hide"}));

  // Close gives Cancel; a refused close keeps the loop going.
  int asked = 0;
  // The first query sets can to false (asked is 1), and the second sets it to true (asked is 2).
  form->OnCloseQuery = [&](TObject*, bool& can) { can = ++asked > 1; };
  QTimer::singleShot(0, [this] { form->Close(); });
  // The second Close comes 20 ms later, while the loop is still running after the refusal.
  QTimer::singleShot(20, [this] { form->Close(); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(asked, 2);
  // Once Show has made the form visible, ShowModal throws.
  EXPECT_THROW(
      {
        form->Show();
        form->ShowModal();
      },
      EInvalidOperation);
}

// However a modal form ends, the window that had the keyboard has it back,
// on the control that had it, and its controls answer the mouse.
TEST_F(FormsTest, EveryWayOutOfAModalFormGivesTheKeyboardBack) {
  // Collects the text of every message box shown in this test.
  ShownBoxes boxes;
  ShowActive(form.get());
  struct Dialog {
    TForm* form;
    TEdit *first, *second;
    TButton* cancel;
  };
  // Presses at (4, 4), which lies inside the control.
  auto press = [](TWinControl* c) { Mouse(WidgetOf(c), QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton); };
  struct Case {
    const char* way;
    std::function<void(Dialog&)> leave;
  } cases[] = {
      {"its Cancel button", [](Dialog& d) { d.cancel->Click(); }},
      {"Esc", [](Dialog& d) { Key(WidgetOf(d.first), Qt::Key_Escape, Qt::NoModifier, "\x1b"); }},
      {"the close box", [](Dialog& d) { WidgetOf(d.form)->close(); }},
      {"freed by its close", [](Dialog& d) {
         // caFree frees the dialog during Close, so none of d's pointers are used after leave.
         d.form->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
         d.form->Close();
       }},
      // The box of a refused exit comes up inside a press, and takes the press's release.
      {"Esc after a refused exit", [press](Dialog& d) {
         // The throwing OnExit keeps the focus on first and shows a box whose text gets a full
         // stop; that box is the one that boxes expects.
         d.first->OnExit = [](TObject*) { throw Exception("Not now"); };
         press(d.second);
         Key(WidgetOf(d.first), Qt::Key_Escape, Qt::NoModifier, "\x1b");
       }},
      {"hidden while a control of it holds the mouse", [](Dialog& d) {
         // The dialog is hidden while the second edit still holds mouse capture.
         d.second->SetMouseCapture(true);
         d.form->Hide();
       }},
      {"a raising OnShow", nullptr},
      // The control that had the keyboard cannot take it back: the next one does.
      {"its opener's control disabled meanwhile", [this](Dialog& d) {
         edit->SetEnabled(false);
         d.cancel->Click();
       }},
  };
  for (const Case& c : cases) {
    Focus(edit);
    Dialog d;
    // The dialog is owned by the test form, and AfterConstruction is called by hand after new, as
    // in the other tests.
    d.form = new TForm(form.get());
    d.form->AfterConstruction();
    d.form->SetBounds(150, 150, 200, 120);
    auto add = [&d](auto* control, int y) {
      control->SetParent(d.form);
      control->SetTop(y);
      return control;
    };
    d.first = add(new TEdit(d.form), 10);
    d.second = add(new TEdit(d.form), 40);
    d.cancel = add(new TButton(d.form), 70);
    d.cancel->SetCancel(true);
    d.cancel->SetModalResult(mrCancel);
    if (c.leave) {
      // This runs inside ShowModal's loop, so the references to d and c stay valid until ShowModal
      // returns.
      QTimer::singleShot(0, [&] {
        // Leaving only once the dialog is active, with its first edit focused, makes every way out
        // start from the same state.
        EXPECT_TRUE(PumpUntil([&d] { return d.form->Active() && d.first->Focused(); })) << c.way;
        c.leave(d);
      });
      d.form->ShowModal();
    } else {
      d.form->OnShow = [](TObject*) { throw Exception("Cannot show"); };
      // The exception from OnShow passes out of ShowModal.
      EXPECT_THROW(d.form->ShowModal(), Exception);
    }
    // The memo is the control created after the edit.
    TWinControl* back = edit->Enabled() ? static_cast<TWinControl*>(edit) : memo;
    EXPECT_TRUE(PumpUntil([&] { return form->Active() && back->Focused(); })) << c.way;
    clicks.clear();
    // A real click on Exit checks that the main form takes mouse input again after the dialog.
    QTest::mouseClick(WidgetOf(exitButton), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, std::vector<std::string>{"Exit"}) << c.way;
  }
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Not now."});
}

TEST_F(FormsTest, CloseAsksThenHidesFreesOrStays) {
  Application->SetTitle("Velloria Test");
  ShowActive(form.get());
  bool can = false;
  TCloseAction action = caNone;
  form->OnCloseQuery = [&](TObject*, bool& c) { c = can; };
  form->OnClose = [&](TObject*, TCloseAction& a) { a = action; };
  // OnCloseQuery refuses, so the form stays visible.
  form->Close();
  EXPECT_TRUE(form->Visible());  // refused
  can = true;
  // The query now allows the close, but OnClose returns caNone.
  form->Close();
  EXPECT_TRUE(form->Visible());  // caNone
  action = caHide;
  form->Close();
  EXPECT_FALSE(form->Visible());

  // caFree: the form goes once the message loop runs.
  auto* owned = new TForm(Application);
  // With caFree the form frees itself. It is owned by Application, so no test variable owns it.
  owned->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  bool destroyed = false;
  owned->OnDestroy = [&](TObject*) { destroyed = true; };
  owned->AfterConstruction();
  // The token reads true while the form lives and false once it is gone.
  auto alive = owned->LifeToken();
  owned->Show();
  owned->Close();
  // The form has not yet been freed when Close returns.
  EXPECT_TRUE(*alive);
  EXPECT_TRUE(PumpUntil([&] { return !*alive; }));
  EXPECT_TRUE(destroyed);
}

// The application tells every form OnDestroy, once, before it frees the
// first; a form's controls go with it.
TEST_F(FormsTest, TheApplicationTellsEveryFormBeforeFreeingAny) {
  std::vector<std::string> log;
  std::vector<std::shared_ptr<const bool>> edits;
  // A local application, so reset can destroy it and its forms inside this test.
  auto app = std::make_unique<TApplication>(nullptr);
  for (std::string name : {"A", "B"}) {
    auto* f = new TForm(app.get());
    f->SetName(name);
    auto* e = new TEdit(f);
    e->SetParent(f);
    // log and edits outlive app because app.reset() runs before they go out of scope. name is
    // copied, since the loop variable changes.
    f->OnDestroy = [&log, &edits, name](TObject*) {
      int alive = 0;
      for (const auto& token : edits) alive += *token ? 1 : 0;
      log.push_back(name + " hears OnDestroy, edits: " + std::to_string(alive));
    };
    f->AfterConstruction();
    f->Show();
    edits.push_back(e->LifeToken());
  }
  app.reset();
  // B, the later form, hears first, and both edits are still alive for each call.
  EXPECT_EQ(log, (std::vector<std::string>{"B hears OnDestroy, edits: 2", "A hears OnDestroy, edits: 2"}));
  for (const auto& token : edits) EXPECT_FALSE(*token);
}

TEST_F(FormsTest, ExceptionsFromHandlersAreShownAndTheLoopGoesOn) {
  Application->SetTitle("Velloria Test");
  ShowActive(form.get());
  ok->OnClick = [](TObject*) { throw EConvertError("'x' is not a valid integer value"); };
  cancel->OnClick = [](TObject*) { Abort(); };
  QTest::mouseClick(WidgetOf(ok), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTest::mouseClick(WidgetOf(cancel), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_EQ(messages->Requests.size(), 1u);
  // The shown text gets a full stop after the exception's message.
  EXPECT_EQ(messages->Requests[0].Text, "'x' is not a valid integer value.");
  EXPECT_EQ(messages->Requests[0].Caption, "Velloria Test");
  EXPECT_EQ(messages->Requests[0].Icon, TMessageIcon::Error);
  // OnException takes the place of the message.
  std::string seen;
  // The handler gets the clicked button as sender and the message without the added full stop.
  Application->OnException = [&](TObject* sender, const Exception& e) {
    seen = static_cast<TComponent*>(sender) == ok ? "ok: " + e.Message() : "other";
  };
  QTest::mouseClick(WidgetOf(ok), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // Cleared so that later reports use the message box again.
  Application->OnException = nullptr;
  EXPECT_EQ(seen, "ok: 'x' is not a valid integer value");
  EXPECT_EQ(messages->Requests.size(), 1u);
  // An error that no caller can take (one met in a destructor) is shown alike.
  try {
    throw EWriteError("Stream write error");
  } catch (...) {
    // Called inside the catch, it reports the exception currently being handled.
    ReportException(nullptr);
  }
  ASSERT_EQ(messages->Requests.size(), 2u);
  EXPECT_EQ(messages->Requests[1].Text, "Stream write error.");
}

TEST_F(FormsTest, ExceptionsOfAnyTypeFromControlsReachTheExceptionHandling) {
  Application->SetTitle("Velloria Test");
  ShowActive(form.get());
  ok->OnClick = [](TObject*) { throw 42; };
  QTest::mouseClick(WidgetOf(ok), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_EQ(messages->Requests.size(), 1u);
  // A thrown value of an unknown type gives "Unknown exception.".
  EXPECT_EQ(messages->Requests[0].Text, "Unknown exception.");
  // Without the application object (as the process ends) the installed
  // handler still hears each one, known or not.
  std::vector<TObject*> heard;
  // Returns the previous reporter, which the scope guard puts back even if an assertion fails.
  TExceptionReporter before = SetExceptionReporter([&heard](TObject* sender) { heard.push_back(sender); });
  // The application is taken away, as during process exit, and restored by the guard below.
  TApplication* app = std::exchange(Application, nullptr);
  TScopeExit restore([&] {
    Application = app;
    SetExceptionReporter(std::move(before));
  });
  // Guarded runs the lambda and hands what it throws, with the sender, to the installed reporter.
  Guarded(ok, [] { throw 42; });
  Guarded(cancel, [] { throw std::runtime_error("lost"); });
  EXPECT_EQ(heard, (std::vector<TObject*>{ok, cancel}));
}

TEST_F(FormsTest, ApplicationMessageBoxAsksTheServiceAndGivesItsAnswer) {
  // The service answers the next request with the queued value.
  messages->Answers.push_back(IDNO);
  EXPECT_EQ(Application->MessageBox("Save Your Seating-Tree Data?", "Data Not Saved", MB_YESNOCANCEL), IDNO);
  ASSERT_EQ(messages->Requests.size(), 1u);
  const TMessageRequest& r = messages->Requests[0];
  EXPECT_EQ(r.Text, "Save Your Seating-Tree Data?");
  EXPECT_EQ(r.Caption, "Data Not Saved");
  // MB_YESNOCANCEL asks for these three buttons, in this order.
  EXPECT_EQ(r.Buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
}

TEST_F(FormsTest, ScreenCentringAndFixedMetrics) {
  Screen->SetSize(1024, 768);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  struct {
    int index, value;
  } metrics[] = {{SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}, {SM_CYCAPTION, 19}, {SM_CXFRAME, 4},
                 {SM_CXDLGFRAME, 3}, {SM_CXBORDER, 1},   {SM_CXEDGE, 2}};
  for (auto m : metrics) EXPECT_EQ(GetSystemMetrics(m.index), m.value) << m.index;
  form->SetPosition(poScreenCenter);
  form->SetBorderStyle(bsDialog);
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  // bsDialog adds a 3-pixel frame on each side: 300 + 2 * 3 = 306, and 200 + 2 * 3 + 19 for the
  // caption = 225.
  EXPECT_EQ(form->Width(), 306);
  EXPECT_EQ(form->Height(), 225);
  form->Show();
  // The form is placed when it is shown: (1024 - 306) / 2 = 359, and (768 - 225) / 2 = 271 with
  // integer division.
  EXPECT_EQ(form->Left(), (1024 - 306) / 2);
  EXPECT_EQ(form->Top(), (768 - 225) / 2);
  Screen->SetSize(0, 0);
}

// Last in this file: once the main form has closed the application stays terminated.
TEST_F(FormsTest, RunEndsWhenTheMainFormClosesAndMessagesRunFromHandlers) {
  TForm* main = nullptr;
  // CreateForm sets main through its reference parameter, and this form becomes the main form.
  Application->CreateForm(main);
  ASSERT_EQ(Application->MainForm(), main);
  int ticks = 0;
  QTimer::singleShot(10, [&] {
    // ProcessMessages is called from inside Run's loop, which nests the loop.
    Application->ProcessMessages();  // safe from a handler
    ++ticks;
    main->Close();
  });
  Application->Run();
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(main->Visible());  // closing the main form ends the loop; the form stays
}

}  // namespace
}  // namespace fw::test
