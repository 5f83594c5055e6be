/*
 * Drives the program's printer object. Settings for the chosen printer, paper, orientation,
 * copies, title and output file are kept in fields. ApplySettings pushes them into a Qt printer,
 * which is made on first need, each time one changes, except while a document is open. The list of
 * printers comes from Qt or from an injected list, and reading it also refreshes the cached
 * default that PrinterName falls back on. BeginDoc checks the destination, begins a painter on the
 * Qt printer and hands it to the canvas's device; NewPage, EndDoc and Abort need that open
 * document. After a native document ends, the print library's last status is read to catch a
 * refusal.
 */
#include "Printer.h"

#include <QPainter>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

#include "QtGraphics.h"
#include "Scope.h"

namespace fw {

namespace {

// The printer's canvas measures on the printer; it draws while a document is open.
class TPrinterDevice : public TCanvasDevice {
public:
  explicit TPrinterDevice(TPrinter& printer) : printer_(printer) {}
  // Measuring goes through QtPrinter, so asking for metrics creates the Qt printer if it is not
  // there yet.
  QPaintDevice* MetricsDevice() override { return printer_.QtPrinter(); }

private:
  TPrinter& printer_;
};

// The print system's answer to the document handed to it last, "" when it
// took it. Qt hands a document to the system as its painter ends and keeps
// the answer to itself; the system keeps it for the thread that asked.
std::string PrintSystemRefusal() {
  // RTLD_NOLOAD returns a handle only when the library is already loaded, so nothing new is loaded
  // here; the dlclose balances that dlopen.
  void* cups = dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!cups) return {};  // printing does not go through it
  TScopeExit close([cups] { dlclose(cups); });
  auto lastError = reinterpret_cast<int (*)()>(dlsym(cups, "cupsLastError"));
  auto lastErrorString = reinterpret_cast<const char* (*)()>(dlsym(cups, "cupsLastErrorString"));
  if (!lastError || !lastErrorString) return {};
  constexpr int kFirstError = 0x0400;  // below it the statuses of success
  if (lastError() < kFirstError) return {};
  const char* why = lastErrorString();
  // A failure status with an empty reason still yields a non-empty string, so callers can test for
  // "".
  return why && *why ? why : "no reason given";
}

}  // namespace

class TPrinter::TPrinterCanvas : public TCanvas {
public:
  explicit TPrinterCanvas(TPrinter& owner) : TCanvas(std::make_unique<TPrinterDevice>(owner)) {}
};

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  if (printing_) {
    // The canvas's device is detached before the painter ends, so it holds no painter that has
    // finished.
    if (canvas_) canvas_->Device().SetPainter(nullptr);
    if (painter_) painter_->end();
  }
}

TQtPrinter* TPrinter::QtPrinter() {
  if (!qprinter_) {
    EnsureQtApplication();
    // EnsureQtApplication comes first; ApplySettings then pushes every setting stored before the
    // Qt printer existed.
    qprinter_ = std::make_unique<TQtPrinter>(QPrinter::HighResolution);
    ApplySettings();
  }
  return qprinter_.get();
}

TPrinterList TPrinter::SystemPrinters() const {
  TPrinterList list;
  if (injected_) {
    list = *injected_;
  } else {
    EnsureQtApplication();
    for (const QString& n : QPrinterInfo::availablePrinterNames()) list.Names.push_back(FromQString(n));
    list.Default = FromQString(QPrinterInfo::defaultPrinterName());
  }
  // A default that is not among the printers is no printer at all.
  if (std::find(list.Names.begin(), list.Names.end(), list.Default) == list.Names.end()) list.Default.clear();
  // default_ is mutable, so this const call refreshes the default that PrinterName falls back on.
  default_ = list.Default;
  return list;
}

std::string TPrinter::PrinterName() const {
  // chosen_ may hold "", an explicit choice of a PDF file; only an empty optional falls back to
  // the default.
  if (chosen_) return *chosen_;
  if (!default_) SystemPrinters();
  return *default_;
}

void TPrinter::SetPrinterName(const std::string& v) {
  // An empty name is accepted without a lookup and selects the PDF file.
  if (!v.empty()) {
    std::vector<std::string> names = Printers();
    if (std::find(names.begin(), names.end(), v) == names.end()) throw EPrinter("Printer \"" + v + "\" not found");
  }
  chosen_ = v;
  ApplySettings();
}

std::vector<std::string> TPrinter::Printers() const { return SystemPrinters().Names; }

int TPrinter::PrinterIndex() const {
  const std::string name = PrinterName();
  if (name.empty()) return -1;
  std::vector<std::string> names = Printers();
  auto at = std::find(names.begin(), names.end(), name);
  // Returns -1 both for a PDF file and for a chosen printer the system no longer lists.
  return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

void TPrinter::SetPrinterIndex(int v) {
  if (v < 0) {
    chosen_.reset();
    // The choice is dropped and the default asked for again, so the printer follows the system's
    // current default.
    SystemPrinters();
    ApplySettings();
    return;
  }
  std::vector<std::string> names = Printers();
  if (v >= static_cast<int>(names.size())) throw EPrinter("Printer index out of range");
  // Goes through SetPrinterName, which checks the name and applies the settings.
  SetPrinterName(names[static_cast<std::size_t>(v)]);
}

void TPrinter::SetSystemPrinters(std::optional<TPrinterList> v) {
  // Going back to the real printers also drops the choice; default_ is cleared so the next
  // PrinterName asks again.
  if (!v) chosen_.reset();
  injected_ = std::move(v);
  default_.reset();
  ApplySettings();
}

bool TPrinter::PrintsToFile() const {
  if (const char* env = std::getenv("FW_PRINT_TO_PDF"); env && *env) return true;
  return PrinterName().empty();
}

std::string TPrinter::EffectiveOutputFileName() const {
  // A set FW_PRINT_TO_PDF wins over both a chosen printer and OutputFileName.
  if (const char* env = std::getenv("FW_PRINT_TO_PDF"); env && *env) return env;
  return PrinterName().empty() ? outputFileName_ : std::string();
}

namespace {

struct TPaper {
  const char* Name;
  QPageSize::PageSizeId Id;
};

// PaperSizes returns the names in this order.
constexpr TPaper kPapers[] = {
    {"A3", QPageSize::A3},         {"A4", QPageSize::A4},       {"A5", QPageSize::A5},
    {"B5", QPageSize::B5},         {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal},
    {"Executive", QPageSize::Executive},
};

const TPaper* FindPaper(const std::string& name) {
  for (const TPaper& p : kPapers)
    if (name == p.Name) return &p;
  return nullptr;
}

}  // namespace

std::vector<std::string> TPrinter::PaperSizes() {
  std::vector<std::string> names;
  for (const TPaper& p : kPapers) names.emplace_back(p.Name);
  return names;
}

void TPrinter::SetPaperSize(const std::string& v) {
  if (!v.empty() && !FindPaper(v)) throw EPrinter("Unknown paper size \"" + v + "\"");
  paperSize_ = v;
  ApplySettings();
}

void TPrinter::SetOrientation(TPrinterOrientation v) {
  orientation_ = v;
  ApplySettings();
}

void TPrinter::ApplySettings() {
  QPrinter* q = qprinter_.get();
  // Without a Qt printer, QtPrinter applies everything on creation; during a document, changes
  // wait for BeginDoc, which applies them again.
  if (!q || printing_) return;
  if (PrintsToFile()) {
    q->setOutputFormat(QPrinter::PdfFormat);
    q->setOutputFileName(ToQString(EffectiveOutputFileName()));
  } else {
    q->setOutputFileName(QString());
    q->setOutputFormat(QPrinter::NativeFormat);
    q->setPrinterName(ToQString(PrinterName()));
  }
  // A new printer brings its own paper: the choice goes on top of it.
  if (const TPaper* paper = FindPaper(paperSize_))
    q->setPageSize(QPageSize(paper->Id));
  else if (PrintsToFile())
    q->setPageSize(QPageSize(QPageSize::A4));
  q->setPageOrientation(orientation_ == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  q->setDocName(ToQString(title_));
  q->setCopyCount(copies_);
  SyncCanvasResolution();
}

void TPrinter::SyncCanvasResolution() {
  if (!canvas_ || !qprinter_) return;
  TFont* f = canvas_->Font();
  int res = qprinter_->resolution();
  if (res <= 0 || res == f->PixelsPerInch()) return;
  int size = f->Size();
  f->SetPixelsPerInch(res);
  // The point size is read before and set again after the resolution changes, so the font keeps
  // its size in points on the new device.
  f->SetSize(size);
}

TCanvas* TPrinter::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TPrinterCanvas>(*this);
    // The canvas exists before the Qt printer is made, so creating the printer also syncs the
    // font; the lines below cover a printer made earlier.
    QtPrinter();
    int size = canvas_->Font()->Size();
    canvas_->Font()->SetPixelsPerInch(qprinter_->resolution());
    canvas_->Font()->SetSize(size);
  }
  return canvas_.get();
}

void TPrinter::SetTitle(const std::string& v) {
  title_ = v;
  if (qprinter_ && !printing_) qprinter_->setDocName(ToQString(v));
}

void TPrinter::SetCopies(int v) {
  // Counts below 1 become 1, so SetCopies(0) prints one copy.
  copies_ = std::max(1, v);
  if (qprinter_ && !printing_) qprinter_->setCopyCount(copies_);
}

int TPrinter::Copies() { return copies_; }

void TPrinter::SetOutputFileName(const std::string& v) {
  outputFileName_ = v;
  ApplySettings();
}

int TPrinter::PageWidth() { return QtPrinter()->width(); }
int TPrinter::PageHeight() { return QtPrinter()->height(); }

void TPrinter::BeginDoc() {
  if (printing_) throw EPrinter("Printing in progress");
  QtPrinter();
  Canvas();
  // Every check below throws before printing_ is set, so a failed BeginDoc leaves no document
  // open.
  ApplySettings();
  const std::string file = EffectiveOutputFileName();
  if (PrintsToFile() && file.empty()) throw EPrinter("No file is chosen for the PDF document");
  if (!PrintsToFile()) {
    // Asked now: the printer may have gone since it was chosen.
    const std::string name = PrinterName();
    const TPrinterList system = SystemPrinters();
    if (std::find(system.Names.begin(), system.Names.end(), name) == system.Names.end()) {
      // A system that lists no printer at all may say why.
      const std::string why = system.Names.empty() ? PrintSystemRefusal() : std::string();
      throw EPrinter("Printer \"" + name + "\" is not available" + (why.empty() ? "" : ": " + why));
    }
  }
  // Qt falls back to a PDF file for a printer it does not know.
  if (!PrintsToFile() &&
      (qprinter_->outputFormat() != QPrinter::NativeFormat || qprinter_->printerName() != ToQString(PrinterName())))
    throw EPrinter("Printer \"" + PrinterName() + "\" is not available");
  auto painter = std::make_unique<TQtPainter>();
  if (!painter->begin(qprinter_.get()))
    throw EPrinter(file.empty() ? "Printer \"" + PrinterName() + "\" is not available"
                                : "Cannot create file \"" + file + "\"");
  painter_ = std::move(painter);
  aborted_ = false;
  pageNumber_ = 1;
  printing_ = true;
  // State changes only after begin succeeded; the canvas then draws through this painter from the
  // page's origin.
  canvas_->Device().SetPainter(painter_.get());
  canvas_->SetPenPos({0, 0});
}

void TPrinter::EndPainting() {
  // The canvas is detached and printing_ cleared before end, so the document counts as closed even
  // when an error follows.
  canvas_->Device().SetPainter(nullptr);
  printing_ = false;
  bool ok = painter_->end();
  painter_.reset();
  // After an abort, neither a failed end nor a refusal is reported.
  if (aborted_) return;
  if (!ok) throw EPrinter("Printing failed");
  // The painter's end handed the document to the print system.
  if (qprinter_->outputFormat() == QPrinter::NativeFormat)
    if (std::string why = PrintSystemRefusal(); !why.empty())
      throw EPrinter("Printer \"" + PrinterName() + "\" did not take the document: " + why);
}

void TPrinter::EndDoc() {
  if (!printing_) throw EPrinter("Printer is not currently printing");
  EndPainting();
}

void TPrinter::NewPage() {
  if (!printing_) throw EPrinter("Printer is not currently printing");
  if (!qprinter_->newPage()) {
    // The document cannot go on: close it before saying so.
    aborted_ = true;
    // The same closing steps as EndPainting, with aborted_ set so Aborted() reports it; no refusal
    // check is made.
    canvas_->Device().SetPainter(nullptr);
    printing_ = false;
    painter_->end();
    painter_.reset();
    throw EPrinter("Printing failed");
  }
  ++pageNumber_;
  canvas_->SetPenPos({0, 0});
}

void TPrinter::Abort() {
  if (!printing_) throw EPrinter("Printer is not currently printing");
  qprinter_->abort();
  // Set before EndPainting, which then returns without raising anything.
  aborted_ = true;
  EndPainting();
}

FW_IMPLEMENT_CLASS(TPrinter)
FW_IMPLEMENT_CLASS(EPrinter)

TPrinter* Printer() {
  // Created on the first call and kept until the program ends; every caller shares this one
  // printer.
  static const std::unique_ptr<TPrinter> printer = std::make_unique<TPrinter>();
  return printer.get();
}

}  // namespace fw
