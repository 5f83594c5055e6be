/*
 * Drives the printer end to end. Each test points output at a PDF file in its own temporary folder
 * through the FW_PRINT_TO_PDF environment variable, prints, and then reads the file back with the
 * pdfinfo, pdftotext and pdfimages command-line tools run through Shell. SetSystemPrinters puts a
 * given list of printers and a default in place of the system's own. Passing nullopt, which the
 * tests do at their end, hands the choice back to the system. One test runs against a real print
 * scheduler and skips itself when none can be started.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Bitmap.h"
#include "PrintSystem.h"
#include "Printer.h"
#include "QtGraphics.h"
#include "TempDir.h"

namespace fw {

namespace fs = std::filesystem;

namespace {

// Runs command through the shell and returns everything it wrote to standard output. Callers
// append 2>&1 so that error text lands in the result too. An empty result means popen failed or
// the command printed nothing.
std::string Shell(const std::string& command) {
  std::string out;
  // pclose as the deleter closes the pipe and waits for the command on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 512> buf;
  while (std::fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  return out;
}

// Reads the number after "Pages:" in the pdfinfo report; atoi skips the blanks after the label, so
// "Pages:   2" gives 2. Gives -1 when the label is absent, as for a missing file or tool.
int PageCount(const std::string& pdf) {
  std::string info = Shell("pdfinfo '" + pdf + "' 2>&1");
  std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

}  // namespace

// Each test gets a fresh temporary folder, and output goes to out.pdf inside it unless the test
// sets the variable otherwise.
class PrinterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The Qt-based canvas needs the application object before anything is drawn.
    EnsureQtApplication();
    pdf_ = (dir_ / "out.pdf").string();
    // The last argument 1 overwrites any value left in the environment, so each test starts on its
    // own file.
    setenv("FW_PRINT_TO_PDF", pdf_.c_str(), 1);
  }
  void TearDown() override { unsetenv("FW_PRINT_TO_PDF"); }
  // Declared before dir_ so that it is constructed first; dir_ is initialised from it.
  test::TempDir temp_;
  fs::path dir_ = temp_.Path();
  std::string pdf_;
};

TEST_F(PrinterTest, TwoPagesWithTextAndAStretchedImageReachThePdf) {
  TPrinter* p = Printer();
  TBitmap icon;
  icon.LoadFromResourceName("bitmaps/colours.bmp");

  p->SetTitle("Velloria - Seating-Tree");
  p->BeginDoc();
  ASSERT_TRUE(p->Printing());
  EXPECT_EQ(p->PageNumber(), 1);
  TCanvas* c = p->Canvas();
  c->Font()->SetName("MS Sans Serif");
  c->Font()->SetSize(10);
  int ppi = c->Font()->PixelsPerInch();
  EXPECT_GE(ppi, 300);  // the printer's resolution, not the screen's
  // A negative Height is the character height in device pixels: points times ppi over 72. At 10 pt
  // and 300 ppi that is 41.67, rounded to 42, so the height is -42.
  EXPECT_EQ(c->Font()->Height(), -static_cast<int>(std::lround(10.0 * ppi / 72)));
  // A half-inch margin: 150 pixels at 300 ppi.
  int m = ppi / 2;
  int w = 2 * c->TextWidth("A");
  // One text line plus a quarter of the icon width as spacing; the page must hold ten such steps
  // for the layout to fit.
  int step = -c->Font()->Height() + w / 4;
  EXPECT_GT(p->PageHeight(), 10 * step);
  c->TextOut(m, m, "Velloria - Seating-Tree  first");
  c->StretchDraw(Bounds(2 * m - m, m + step, w, w), &icon);
  c->TextOut(2 * m, m + step, "Table One");
  p->NewPage();
  EXPECT_EQ(p->PageNumber(), 2);
  c->TextOut(m, m, "Velloria - Seating-Tree  page 2");
  p->EndDoc();
  EXPECT_FALSE(p->Printing());

  EXPECT_EQ(PageCount(pdf_), 2);
  std::string info = Shell("pdfinfo '" + pdf_ + "' 2>&1");
  EXPECT_NE(info.find("Velloria - Seating-Tree"), std::string::npos) << info;  // the title
  std::string page1 = Shell("pdftotext -f 1 -l 1 '" + pdf_ + "' - 2>&1");
  std::string page2 = Shell("pdftotext -f 2 -l 2 '" + pdf_ + "' - 2>&1");
  EXPECT_NE(page1.find("Table One"), std::string::npos) << page1;
  // pdftotext -f/-l extracts a single page, so text from page 2 missing from page 1 shows that
  // NewPage really split the output.
  EXPECT_EQ(page1.find("page 2"), std::string::npos) << page1;
  EXPECT_NE(page2.find("page 2"), std::string::npos) << page2;
  std::string images = Shell("pdfimages -list '" + pdf_ + "' 2>&1");
  // pdfimages -list prints one row per image with the page number first; this looks for a row on
  // page 1.
  EXPECT_NE(images.find("\n   1 "), std::string::npos) << images;  // the icon, on page 1
}

TEST_F(PrinterTest, AFailedStartLeavesNoDocumentOpen) {
  TPrinter* p = Printer();
  // The parent folder does not exist, so the file cannot be created and BeginDoc must fail.
  std::string bad = (dir_ / "missing folder" / "out.pdf").string();
  setenv("FW_PRINT_TO_PDF", bad.c_str(), 1);
  EXPECT_THROW(p->BeginDoc(), EPrinter);
  EXPECT_FALSE(p->Printing());
  // With no document open, ending it or starting a page throws instead of doing nothing.
  EXPECT_THROW(p->EndDoc(), EPrinter);
  EXPECT_THROW(p->NewPage(), EPrinter);

  setenv("FW_PRINT_TO_PDF", pdf_.c_str(), 1);
  p->BeginDoc();  // the printer is usable again
  // A second BeginDoc while printing is refused and leaves the open document as it was.
  EXPECT_THROW(p->BeginDoc(), EPrinter);
  EXPECT_TRUE(p->Printing());
  p->Canvas()->TextOut(100, 100, "stopped");
  // Abort ends the document without EndDoc; Aborted stays true until the next BeginDoc.
  p->Abort();
  EXPECT_TRUE(p->Aborted());
  EXPECT_FALSE(p->Printing());
  p->BeginDoc();
  EXPECT_FALSE(p->Aborted());
  p->EndDoc();
  // A document ended with nothing drawn still yields one page.
  EXPECT_EQ(PageCount(pdf_), 1);
}

TEST_F(PrinterTest, OutputFileAndCopiesAreSettings) {
  TPrinter* p = Printer();
  // An empty list stands for a machine without printers, so output can only go to a file.
  p->SetSystemPrinters(TPrinterList{});  // a machine without a printer
  unsetenv("FW_PRINT_TO_PDF");
  EXPECT_TRUE(p->PrintsToFile());
  EXPECT_EQ(p->EffectiveOutputFileName(), "");
  // With neither the variable nor a chosen name there is no file to write to.
  EXPECT_THROW(p->BeginDoc(), EPrinter);  // a PDF file without a name
  std::string chosen = (dir_ / "chosen.pdf").string();
  p->SetOutputFileName(chosen);
  p->SetCopies(1);
  EXPECT_EQ(p->EffectiveOutputFileName(), chosen);
  setenv("FW_PRINT_TO_PDF", pdf_.c_str(), 1);
  // The environment variable outranks the chosen name; once it is removed, the chosen file is
  // written.
  EXPECT_EQ(p->EffectiveOutputFileName(), pdf_);  // the environment wins
  unsetenv("FW_PRINT_TO_PDF");
  p->BeginDoc();
  p->EndDoc();
  EXPECT_TRUE(fs::exists(chosen));
  // Puts back the file name and the system's list so that later tests start from the system's
  // state.
  p->SetOutputFileName("");
  p->SetSystemPrinters(std::nullopt);
}

TEST_F(PrinterTest, ThePrinterStartsOnTheSystemsDefault) {
  TPrinter* p = Printer();
  unsetenv("FW_PRINT_TO_PDF");
  // A list of printer names and the system's default; the default "Hall" is at index 1 and is
  // selected.
  p->SetSystemPrinters(TPrinterList{{"Office", "Hall"}, "Hall"});
  EXPECT_EQ(p->PrinterName(), "Hall");
  EXPECT_EQ(p->PrinterIndex(), 1);
  EXPECT_FALSE(p->PrintsToFile());
  p->SetOutputFileName((dir_ / "kept.pdf").string());
  // The output file name applies only when no printer is chosen; it is kept for later.
  EXPECT_EQ(p->EffectiveOutputFileName(), "");  // the file is for when no printer is chosen
  p->SetPrinterIndex(0);
  EXPECT_EQ(p->PrinterName(), "Office");
  // Index -1 selects the system's default.
  p->SetPrinterIndex(-1);
  EXPECT_EQ(p->PrinterName(), "Hall");
  // An unknown name, an index past the list and an unknown paper size each throw and leave the
  // selection unchanged.
  EXPECT_THROW(p->SetPrinterName("Attic"), EPrinter);
  EXPECT_THROW(p->SetPrinterIndex(2), EPrinter);
  EXPECT_THROW(p->SetPaperSize("Napkin"), EPrinter);
  EXPECT_EQ(p->PrinterName(), "Hall");
  // An empty name chooses the file, which then uses the name set earlier.
  p->SetPrinterName("");
  EXPECT_TRUE(p->PrintsToFile());
  EXPECT_EQ(p->EffectiveOutputFileName(), (dir_ / "kept.pdf").string());
  setenv("FW_PRINT_TO_PDF", pdf_.c_str(), 1);
  EXPECT_EQ(p->EffectiveOutputFileName(), pdf_);

  // A default the system names but does not list is no printer.
  unsetenv("FW_PRINT_TO_PDF");
  // A default the list does not contain counts as no printer, so output goes to a file.
  p->SetSystemPrinters(TPrinterList{{"Office"}, "Gone"});
  EXPECT_TRUE(p->PrintsToFile());
  p->SetOutputFileName("");
  p->SetSystemPrinters(std::nullopt);
}

// What a printer operation raised, "" when it raised nothing.
std::string Failure(const std::function<void()>& f) {
  // Returns the message of an EPrinter; any other exception leaves the helper and fails the test.
  try {
    f();
  } catch (const EPrinter& e) {
    return e.Message();
  }
  return {};
}

// A printer chosen and gone since is not printed to; a printer that appears
// on a machine that had none is the one printed to, as the system's default,
// unless the program chose the PDF file itself.
TEST_F(PrinterTest, APrinterGoneSinceItWasChosenIsNotAvailable) {
  TPrinter* p = Printer();
  unsetenv("FW_PRINT_TO_PDF");
  p->SetSystemPrinters(TPrinterList{{"Office", "Hall"}, "Hall"});
  p->SetPrinterName("Office");
  // Office vanishes after being chosen: the name is kept and the index becomes -1. BeginDoc then
  // reports it as unavailable instead of switching to another printer.
  p->SetSystemPrinters(TPrinterList{{"Hall"}, "Hall"});
  EXPECT_EQ(p->PrinterName(), "Office");
  EXPECT_EQ(p->PrinterIndex(), -1);
  EXPECT_FALSE(p->PrintsToFile());
  EXPECT_EQ(Failure([p] { p->BeginDoc(); }), "Printer \"Office\" is not available");
  EXPECT_FALSE(p->Printing());

  p->SetSystemPrinters(std::nullopt);
  // After the choice goes back to the system, an empty list means no printer and a file.
  p->SetSystemPrinters(TPrinterList{});
  EXPECT_TRUE(p->PrintsToFile());
  // A printer that appears on a machine that had none becomes the default and is used.
  p->SetSystemPrinters(TPrinterList{{"Hall"}, "Hall"});
  EXPECT_EQ(p->PrinterName(), "Hall");
  // Once the file is chosen by the empty name, a printer that appears later does not take over.
  p->SetPrinterName("");
  p->SetSystemPrinters(TPrinterList{{"Hall", "Attic"}, "Attic"});
  EXPECT_TRUE(p->PrintsToFile());
  p->SetSystemPrinters(std::nullopt);
}

// On a real print system: a document the system takes, a queue that refuses
// jobs, a queue deleted and a service stopped each say so with the system's reason.
TEST_F(PrinterTest, ThePrintSystemsRefusalIsReportedWithItsReason) {
  // Starts a print scheduler for the test, if one can run on this machine.
  test::PrintSystem cups;
  if (!cups.Available()) GTEST_SKIP() << "no print scheduler to print to";
  unsetenv("FW_PRINT_TO_PDF");
  TPrinter* p = Printer();
  p->SetSystemPrinters(std::nullopt);
  // The scheduler of the test has its default queue named Hall; the expectations below rely on it.
  ASSERT_EQ(p->PrinterName(), "Hall");
  p->SetPrinterName("Hall");
  auto print = [p] {
    p->BeginDoc();
    p->Canvas()->TextOut(100, 100, "Table # 1");
    p->EndDoc();
  };
  // An empty message means the document went through, and the scheduler holds one job.
  EXPECT_EQ(Failure(print), "");
  EXPECT_EQ(cups.Jobs(), 1);

  // The queue now refuses jobs. The message carries the scheduler's own reason, and no job is
  // added.
  ASSERT_EQ(cups.Run("cupsreject Hall"), 0);
  EXPECT_EQ(Failure(print), "Printer \"Hall\" did not take the document: Destination \"Hall\" is not accepting jobs.");
  EXPECT_FALSE(p->Printing());
  EXPECT_EQ(cups.Jobs(), 1);

  // Adds another queue, then removes Hall, so Hall is no longer listed and is reported without a
  // reason.
  ASSERT_EQ(cups.Run("lpadmin -p Office -E -v file:///dev/null -m raw && lpadmin -x Hall"), 0);
  EXPECT_EQ(Failure(print), "Printer \"Hall\" is not available");

  cups.Stop();
  const std::string stopped = Failure(print);
  // With the service stopped, the message must begin with the not-available text and go on with
  // the system's reason. Only the prefix is compared, and rfind at 0 returning 0 tests that
  // prefix.
  EXPECT_EQ(stopped.rfind("Printer \"Hall\" is not available: ", 0), 0u) << stopped;
  EXPECT_FALSE(p->Printing());
  p->SetSystemPrinters(std::nullopt);
}

}  // namespace fw
