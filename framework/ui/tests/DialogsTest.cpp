/*
 * Checks the framework's message boxes and common dialogs against a scripted message service
 * instead of real windows, except in the last test. Each test queues answers before calling a
 * dialog: `Answers` holds the button results for message boxes, and `DialogAnswers` holds
 * callbacks that read and edit a dialog's `Values` map and return whether it was accepted. The
 * service records each message box in `Requests` and each dialog in `Dialogs`, and the tests
 * assert on those records afterwards. When no answer is queued, the dialog counts as cancelled,
 * and several tests rely on that to check that a cancelled call changes nothing.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Printer.h"
#include "Scope.h"
#include "TempDir.h"
#include "UiTest.h"

namespace fw::test {
namespace {

class DialogsTest : public UiTest {
protected:
  // Builds a path in the test's temporary folder, either creating the file with one byte or
  // removing it, so a test can count on the file existing or being absent.
  std::string TempFile(const std::string& name, bool create) const {
    std::string path = temp_.File(name);
    if (create) std::ofstream(path) << "x";
    else std::filesystem::remove(path);
    return path;
  }
  // A dialog answer that chooses a file name.
  static std::function<bool(TDialogRequest&)> Choose(const std::string& name) {
    // The name is captured by value, so the callback stays valid after the caller's string is
    // gone, as it must while it waits in the queue.
    return [name](TDialogRequest& r) {
      r.Values["FileName"] = name;
      return true;
    };
  }

  // Holds the folder that `TempFile` paths point into, for the fixture's lifetime.
  TempDir temp_;
};

TEST_F(DialogsTest, MessageDlgAsksWithTheTypesCaptionIconAndButtons) {
  Application->SetTitle("Velloria Test");
  // Each case lists the buttons expected in the order shown. The expected cancel button is the
  // last one shown, and the default is the first.
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* caption;
    TMessageIcon icon;
    std::vector<int> shown;
    int defaultButton, cancelButton;
  } cases[] = {
      {mtWarning, {mbOK}, "Warning", TMessageIcon::Warning, {mrOk}, mrOk, mrOk},
      {mtError, {mbOK}, "Error", TMessageIcon::Error, {mrOk}, mrOk, mrOk},
      {mtInformation, {mbOK}, "Information", TMessageIcon::Information, {mrOk}, mrOk, mrOk},
      {mtConfirmation, mbYesNoCancel, "Confirm", TMessageIcon::Question, {mrYes, mrNo, mrCancel}, mrYes, mrCancel},
      {mtConfirmation, {mbYes, mbNo}, "Confirm", TMessageIcon::Question, {mrYes, mrNo}, mrYes, mrNo},
      {mtCustom, mbOKCancel, "Velloria Test", TMessageIcon::None, {mrOk, mrCancel}, mrOk, mrCancel},
  };
  // Queueing the last shown button as the answer lets the return value be checked against a known
  // button. For the Yes/No case that is `mrNo`.
  for (const Case& c : cases) {
    // Cleared on each pass so `Requests[0]` is always this case's message box.
    messages->Requests.clear();
    messages->Answers.push_back(c.shown.back());
    EXPECT_EQ(MessageDlg("Picture mask already defined.", c.type, c.buttons, 4010), c.shown.back());
    ASSERT_EQ(messages->Requests.size(), 1u);
    const TMessageRequest& r = messages->Requests[0];
    EXPECT_EQ(r.Kind, TMessageKind::MessageDlg);
    EXPECT_EQ(r.Text, "Picture mask already defined.");
    EXPECT_EQ(r.Caption, c.caption);
    EXPECT_EQ(r.Icon, c.icon);
    EXPECT_EQ(r.Buttons, c.shown);
    EXPECT_EQ(r.DefaultButton, c.defaultButton);
    EXPECT_EQ(r.CancelButton, c.cancelButton);
    EXPECT_EQ(r.HelpContext, 4010);
  }
  // Only the position is checked here; the text, caption and buttons are covered by the table
  // above.
  messages->Requests.clear();
  MessageDlgPos("Here", mtInformation, {mbOK}, 0, 30, 40);
  EXPECT_EQ(messages->Requests[0].X, 30);
  EXPECT_EQ(messages->Requests[0].Y, 40);
}

TEST_F(DialogsTest, ShowMessageAndInputQuery) {
  Application->SetTitle("Velloria Seating");
  // The caption comes from the application title set just above.
  ShowMessage("Nothing To Print !");
  ASSERT_EQ(messages->Requests.size(), 1u);
  EXPECT_EQ(messages->Requests[0].Kind, TMessageKind::ShowMessage);
  EXPECT_EQ(messages->Requests[0].Caption, "Velloria Seating");
  EXPECT_EQ(messages->Requests[0].Text, "Nothing To Print !");

  std::string value = "old";
  // The callback sees the prompt and the current value before it replaces the value.
  messages->DialogAnswers.push_back([](TDialogRequest& r) {
    EXPECT_EQ(r.Values["Prompt"], "New name:");
    EXPECT_EQ(r.Values["Value"], "old");
    r.Values["Value"] = "new";
    return true;
  });
  EXPECT_TRUE(InputQuery("Rename", "New name:", value));
  EXPECT_EQ(value, "new");
  // With no callback left in the queue, the query counts as cancelled and must leave `value` as it
  // was.
  EXPECT_FALSE(InputQuery("Rename", "New name:", value));  // cancelled
  EXPECT_EQ(value, "new");
  EXPECT_EQ(messages->Dialogs.back().Caption, "Rename");
}

TEST_F(DialogsTest, OpenDialogChecksThatTheFileExists) {
  // One path that does not exist and one that does, so the dialog's existence check can reject the
  // first answer and accept the second.
  std::string missing = TempFile("missing.cfg", false);
  std::string there = TempFile("there.cfg", true);
  auto d = std::make_unique<TOpenDialog>(nullptr);
  d->SetOptions({ofFileMustExist, ofPathMustExist});
  d->SetFilter("Configuration files|*.cfg|All files|*");
  d->SetTitle("Open configuration");
  messages->DialogAnswers.push_back(Choose(missing));
  messages->DialogAnswers.push_back(Choose(there));
  // The first answer names a missing file, so the dialog reports it and opens again. The second
  // answer ends `Execute` with success.
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), there);
  ASSERT_EQ(messages->Requests.size(), 1u);
  // The error is recorded as an ordinary message box, so it is the only entry in `Requests`.
  EXPECT_EQ(messages->Requests[0].Text, missing + "\nFile not found.\nPlease verify the correct file name was given.");
  EXPECT_EQ(messages->Dialogs[0].Kind, "Open");
  EXPECT_EQ(messages->Dialogs[0].Caption, "Open configuration");
  // The options are written out in the set's own order, not in the order passed to `SetOptions`.
  EXPECT_EQ(messages->Dialogs[0].Values["Options"], "ofPathMustExist,ofFileMustExist");
  EXPECT_EQ(messages->Dialogs[1].Values["FileName"], missing);  // asked again, from the name given
  // A cancelled run keeps the file name from the last accepted run.
  EXPECT_FALSE(d->Execute());  // no more answers: cancelled
  EXPECT_EQ(d->FileName(), there);
}

TEST_F(DialogsTest, SaveDialogAsksBeforeOverwritingAndAddsTheExtension) {
  // `tree.dat` exists, so choosing it triggers the overwrite prompt; `fresh.dat` is removed, so
  // choosing it does not.
  std::string there = TempFile("tree.dat", true);
  std::string fresh = TempFile("fresh.dat", false);
  auto d = std::make_unique<TSaveDialog>(nullptr);
  d->SetOptions({ofOverwritePrompt});
  d->SetDefaultExt("dat");
  messages->DialogAnswers.push_back(Choose(there));
  // Answering No to the overwrite prompt reopens the dialog instead of returning.
  messages->Answers.push_back(IDNO);
  // Strips the four characters `.dat`. `Execute` should add them back from the default extension,
  // giving exactly `fresh`.
  messages->DialogAnswers.push_back(Choose(fresh.substr(0, fresh.size() - 4)));
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), fresh);
  ASSERT_EQ(messages->Requests.size(), 1u);
  EXPECT_EQ(messages->Requests[0].Text, there + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(messages->Requests[0].Caption, "Save As");
  EXPECT_EQ(messages->Dialogs[0].Kind, "Save");
  // A second run answers Yes to the same prompt, so the existing file is accepted as chosen.
  messages->DialogAnswers.push_back(Choose(there));
  messages->Answers.push_back(IDYES);
  ASSERT_TRUE(d->Execute());
  EXPECT_EQ(d->FileName(), there);
}

TEST_F(DialogsTest, FontAndPrintDialogsTakeTheChoices) {
  auto fd = std::make_unique<TFontDialog>(nullptr);
  fd->Font()->SetName("MS Sans Serif");
  fd->Font()->SetSize(8);
  fd->SetDevice(fdBoth);
  // The font dialog passes its current font as strings, and `Style` as a comma-separated list of
  // style names.
  messages->DialogAnswers.push_back([](TDialogRequest& r) {
    EXPECT_EQ(r.Values["Name"], "MS Sans Serif");
    EXPECT_EQ(r.Values["Size"], "8");
    EXPECT_EQ(r.Values["Device"], "fdBoth");
    r.Values["Name"] = "Arial";
    r.Values["Size"] = "12";
    r.Values["Style"] = "fsBold,fsItalic";
    return true;
  });
  ASSERT_TRUE(fd->Execute());
  EXPECT_EQ(fd->Font()->Name(), "Arial");
  EXPECT_EQ(fd->Font()->Size(), 12);
  EXPECT_EQ(fd->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
  // No callback is queued, so the dialog is cancelled and the font keeps the values from the
  // accepted run.
  EXPECT_FALSE(fd->Execute());
  EXPECT_EQ(fd->Font()->Name(), "Arial");

  auto pd = std::make_unique<TPrintDialog>(nullptr);
  // Setting the copies on the dialog also sets them on the shared printer, as the next check
  // shows.
  pd->SetCopies(1);
  EXPECT_EQ(Printer()->Copies(), 1);
  messages->DialogAnswers.push_back([](TDialogRequest& r) {
    EXPECT_EQ(r.Values["Copies"], "1");
    r.Values["Copies"] = "3";
    return true;
  });
  ASSERT_TRUE(pd->Execute());
  EXPECT_EQ(pd->Copies(), 3);
  EXPECT_EQ(Printer()->Copies(), 3);
  // Resets the shared printer's copies so that later tests start from 1.
  pd->SetCopies(1);
}

// A chosen printer that has gone since is said to be gone, and the setup
// offers the system's default; a printer that appears on a machine that had
// none is offered as its default rather than the PDF file.
TEST_F(DialogsTest, ThePrinterSetupSaysWhenTheChosenPrinterHasGone) {
  TPrinter* printer = Printer();
  // Restores the printer list on every exit path, including a failed `ASSERT`, so later tests do
  // not see these fake printers.
  TScopeExit reset([printer] { printer->SetSystemPrinters(std::nullopt); });
  printer->SetSystemPrinters(TPrinterList{{"Office", "Hall"}, "Hall"});
  // Chooses `Office`, and the next call replaces the list with one that lacks it.
  printer->SetPrinterName("Office");
  printer->SetSystemPrinters(TPrinterList{{"Hall", "Attic"}, "Attic"});
  std::string offered;
  // Records which printer the dialog would show at first, then returns false to cancel, so each
  // `Execute` only inspects the dialog.
  auto look = [&offered](TDialogRequest& r) {
    offered = r.Values["Printer"];
    return false;
  };
  messages->DialogAnswers.push_back(look);
  auto setup = std::make_unique<TPrinterSetupDialog>(nullptr);
  EXPECT_FALSE(setup->Execute());
  ASSERT_EQ(messages->Requests.size(), 1u);
  // The missing printer is reported through a message box before the dialog opens.
  EXPECT_EQ(messages->Requests[0].Text, "Printer \"Office\" is not available");
  EXPECT_EQ(offered, "Attic");

  printer->SetSystemPrinters(std::nullopt);
  printer->SetSystemPrinters(TPrinterList{});
  messages->DialogAnswers.push_back(look);
  EXPECT_FALSE(setup->Execute());
  // An empty list leaves no printer to offer, so the printer field is empty.
  EXPECT_EQ(offered, "");  // the PDF file, there being no printer
  printer->SetSystemPrinters(TPrinterList{{"Hall"}, "Hall"});
  messages->DialogAnswers.push_back(look);
  EXPECT_FALSE(setup->Execute());
  EXPECT_EQ(offered, "Hall");
  // `Hall` appearing on a machine that had no printers raises no new report, so the count stays at
  // the one from the first run.
  EXPECT_EQ(messages->Requests.size(), 1u);
}

TEST_F(DialogsTest, ThePrinterSetupChoosesAPrinterOrAPdfFileWithPaperAndOrientation) {
  TPrinter* printer = Printer();
  printer->SetSystemPrinters(TPrinterList{{"Office", "Hall"}, "Hall"});
  // Everything the dialog may change on the shared printer is reset here, so later tests see the
  // defaults.
  TScopeExit reset([printer] {
    printer->SetSystemPrinters(std::nullopt);
    printer->SetOutputFileName("");
    printer->SetPaperSize("");
    printer->SetOrientation(poPortrait);
  });
  // The dialog as Qt shows it, worked as a user would.
  TMessageServiceScope qt(std::make_unique<TQtMessageService>());
  const std::string file = TempFile("plan.pdf", false);
  QStringList listed;
  // A zero-delay timer fires inside the modal dialog's own event loop. That is the only point
  // where the test can reach the open dialog and drive it.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Print Setup");
    const QList<QComboBox*> combos = d->findChildren<QComboBox*>();
    // The first combo box lists the printers and the second lists the paper sizes. The code below
    // depends on this order.
    ASSERT_EQ(combos.size(), 2);
    QComboBox* printers = combos[0];
    for (int i = 0; i < printers->count(); ++i) listed << printers->itemText(i);
    EXPECT_EQ(printers->currentText(), "Hall");  // the default to start with
    auto* edit = d->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isEnabled());  // a printer needs no file
    // The last entry is the PDF-file choice, and selecting it enables the file name field.
    printers->setCurrentIndex(printers->count() - 1);
    EXPECT_TRUE(edit->isEnabled());
    edit->setText(QString::fromStdString(file));
    combos[1]->setCurrentIndex(combos[1]->findText("Letter"));
    for (QRadioButton* b : d->findChildren<QRadioButton*>())
      if (b->text().contains("Landscape")) b->click();
    d->accept();
  });
  auto setup = std::make_unique<TPrinterSetupDialog>(nullptr);
  ASSERT_TRUE(setup->Execute());
  EXPECT_EQ(listed, (QStringList{"Office", "Hall", "PDF file"}));
  EXPECT_TRUE(printer->PrintsToFile());
  EXPECT_EQ(printer->OutputFileName(), file);
  EXPECT_EQ(printer->PaperSize(), "Letter");
  EXPECT_EQ(printer->Orientation(), poLandscape);
  // Landscape orientation swaps the page sides, so the width now exceeds the height.
  EXPECT_GT(printer->PageWidth(), printer->PageHeight());

  // Back to a printer; a cancelled setup changes nothing.
  auto choose = [](int index, bool confirm) {
    // Queues the next interaction before `Execute` opens the dialog. The indices follow the list
    // checked above: 0 is `Office` and 1 is `Hall`.
    QTimer::singleShot(0, [index, confirm] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      d->findChildren<QComboBox*>()[0]->setCurrentIndex(index);
      confirm ? d->accept() : d->reject();
    });
  };
  choose(0, true);
  ASSERT_TRUE(setup->Execute());
  EXPECT_EQ(printer->PrinterName(), "Office");
  choose(1, false);
  // The dialog is rejected after `Hall` is selected, so the printer stays `Office`.
  EXPECT_FALSE(setup->Execute());
  EXPECT_EQ(printer->PrinterName(), "Office");
}

}  // namespace
}  // namespace fw::test
