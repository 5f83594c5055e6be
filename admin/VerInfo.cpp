/*
 * Builds the list of libraries behind a tree node and shows them in a modal grid with version,
 * date, time and size. TRAVersionInfo is the action: GetState enables it for databases and a fixed
 * set of configuration nodes. Execute fills the form's Libraries from VersionLibraries before
 * ShowModal, because FormShow reads them through FillGrid. Each entry is a name and a folder. The
 * kEngineFolder marker stands for the engine's own folder and is resolved only when the grid is
 * filled.
 */
#include "VerInfo.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <memory>

#include "CfgTools.h"
#include "DateTime.h"
#include "EngineLib.h"
#include "FileVersion.h"
#include "Files.h"
#include "Expldb.h"
#include "Library.h"

using namespace fw;

namespace dbx {

FW_PUBLISH(TVerInfoForm) {
  c.Field("StringGrid1", &TVerInfoForm::StringGrid1);
  c.Field("BtnOK", &TVerInfoForm::BtnOK);
  c.Field("BtnHelp", &TVerInfoForm::BtnHelp);
  c.Method("FormShow", &TVerInfoForm::FormShow);
  c.Method("BtnHelpClick", &TVerInfoForm::BtnHelpClick);
}

FW_IMPLEMENT_CLASS(TRAVersionInfo)

namespace {

// The name as this machine loads it, when it loads and its file is there:
// the library's row in the folder it came from.
void AddLoaded(std::vector<TPathObj>& list, const std::string& name, const std::string& shownName = {}) {
  // Loaded only to learn where the loader finds the name, then freed again.
  HMODULE module = LoadLibrary(name);
  if (!module) return;
  std::string file = GetModuleFileName(module);
  FreeLibrary(module);
  // A library that does not load, or whose file is not there, adds nothing.
  if (file.empty() || !FileExists(file)) return;
  std::string folder = ExtractFilePath(file);
  // The folder is stored without its final separator, so "/opt/lib/" becomes "/opt/lib". The shown
  // name defaults to the loaded file's own name, which may differ from the name asked for.
  list.push_back({shownName.empty() ? ExtractFileName(file) : shownName, folder.substr(0, folder.size() - 1)});
}

void AddFromFolder(std::vector<TPathObj>& list, const std::string& folder, const std::string& name) {
  if (folder.empty()) return;
  // Only the bin folder under the client's folder is searched, and only when that folder is known.
  std::string bin = folder + "/bin";
  if (FileExists(bin + "/" + name)) list.push_back({name, bin});
}

TDateTime LocalDateTime(time_t when) {
  tm local{};
  localtime_r(&when, &local);
  // struct tm counts years from 1900 and months from zero; milliseconds are always zero.
  return TDateTime(EncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                              static_cast<Word>(local.tm_mday)) +
                   EncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                              static_cast<Word>(local.tm_sec), 0));
}

// The engine's own folder with its trailing separator; "" when it is not loaded.
std::string EngineFolder() {
  try {
    // Any Exception from the engine lookup means there is no folder.
    return ExtractFilePath(Engine().LibraryPath());
  } catch (const Exception&) {
    return {};
  }
}

}  // namespace

std::vector<TPathObj> VersionLibraries(TExploreObject& object) {
  std::vector<TPathObj> list;
  const std::string type = object.GetTypeName();
  // Type names and class names both select a library, so driver nodes and alias nodes of one kind
  // give the same rows.
  if (type == "ODBC" || ClassNameIn(object, {"TVirtualDriver", "TODBCDrivers", "TODBCDriver", "TDbODBC"}))
    AddLoaded(list, "odbc32.dll");
  if (type == "SYBASE") AddLoaded(list, "LIBSYBDB.DLL", "LIBSYBDB.DLL");
  if (type == "ORACLE" || ClassNameIn(object, {"TDbOracle"})) {
    // Only the first of these that loads becomes the Oracle row.
    for (const char* name : {"ORA73.DLL", "ORA72.DLL", "ORANT71.DLL"}) {
      std::size_t before = list.size();
      AddLoaded(list, name, name);
      if (list.size() != before) break;
    }
  }
  if (type == "MSSQL" || ClassNameIn(object, {"TDbMSSQL"})) AddLoaded(list, "NTWDBLIB.DLL", "NTWDBLIB.DLL");
  if (type == "INFORMIX" || ClassNameIn(object, {"TDbInformix"}))
    AddFromFolder(list, InformixFolder(), "ISQLT07C.DLL");
  if (type == "CORVANE" || ClassNameIn(object, {"TDbCorvane"})) AddLoaded(list, "libcvclient.so", "libcvclient.so");
  if (type == "DB2" || ClassNameIn(object, {"TDbDB2"})) AddFromFolder(list, Db2Folder(), "DB2CLIW.DLL");
  // The engine is one library here; SQLite, which it stands on, takes the
  // place of the maker's further system library.
  list.push_back({"liborvex32.so", kEngineFolder});
  // Added only when it loads.
  AddLoaded(list, "libsqlite3.so.0");
  return list;
}

std::string FileVersionText(const std::string& path) {
  std::vector<std::uint8_t> data;
  TFixedFileInfo fixed;
  // If either query fails, the text is N/A.
  if (!GetFileVersionInfo(path, data) || !VerQueryValue(data, "\\", fixed)) return "N/A";
  // Four 16-bit parts: FileVersionMS 0x00020001 with FileVersionLS 0x00030004 gives 2.1.3.4.
  const std::array<unsigned, 4> n = {fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                                     fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF};
  // An all-zero version counts as none.
  if ((n[0] | n[1] | n[2] | n[3]) == 0) return "N/A";
  std::string incr;
  VerQueryValue(data, "\\StringFileInfo\\040904E4\\Incr", incr);
  char text[80];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u (%s)", n[0], n[1], n[2], n[3],
                incr.empty() ? "N/A" : incr.substr(0, 1).c_str());
  return text;
}

TVerInfoForm::TVerInfoForm(TComponent* AOwner) : TForm(AOwner) {}

TVerInfoForm::~TVerInfoForm() = default;

void TVerInfoForm::FormShow(TObject*) { FillGrid(); }

void TVerInfoForm::FillGrid() {
  THourGlassScope hourglass;
  const std::array<const char*, 5> headings = {"DLL Name", "Version Number", "Date", "Time", "Size (bytes)"};
  // Row zero holds the headings.
  for (int c = 0; c < 5; ++c) StringGrid1->SetCells(c, 0, headings[static_cast<std::size_t>(c)]);
  const std::string engineFolder = EngineFolder();
  // One row per library below the headings.
  StringGrid1->SetRowCount(static_cast<int>(Libraries.size()) + 1);
  int row = 1;
  for (const TPathObj& library : Libraries) {
    const std::string path =
        library.Folder == kEngineFolder ? engineFolder + library.Name : library.Folder + "/" + library.Name;
    StringGrid1->SetCells(0, row, library.Name);
    StringGrid1->SetCells(1, row, FileVersionText(path));
    struct stat st {};
    // Only a regular file fills the date, time and size cells; otherwise those stay empty.
    const bool found = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const TDateTime when = found ? LocalDateTime(st.st_mtime) : TDateTime();
    // Local time, formatted with the date and time format strings.
    StringGrid1->SetCells(2, row, found ? FormatDateTime("ddddd", when) : "");
    StringGrid1->SetCells(3, row, found ? FormatDateTime("t", when) : "");
    StringGrid1->SetCells(4, row, found ? std::to_string(st.st_size) : "");
    ++row;
  }
  // Libraries is emptied once shown, so a later show fills only the headings unless Execute sets
  // it again.
  Libraries.clear();
  // Dates, versions and names vary with the machine: each column grows to
  // its widest text, drawn two pixels in from each side.
  TCanvas* canvas = StringGrid1->Canvas();
  canvas->SetFont(StringGrid1->Font());
  for (int c = 0; c < StringGrid1->ColCount(); ++c) {
    // Widths only grow from what the grid already has.
    int width = StringGrid1->ColWidths(c);
    for (int r = 0; r < StringGrid1->RowCount(); ++r)
      width = std::max(width, canvas->TextWidth(StringGrid1->Cells(c, r)) + 4);
    StringGrid1->SetColWidths(c, width);
  }
}

void TVerInfoForm::BtnHelpClick(TObject*) { Application->HelpContext(HelpContext()); }

TRAVersionInfo::TRAVersionInfo() : TERegisteredAction(nullptr, "&Version Information...", "") { HelpContext = 4029; }

int TRAVersionInfo::GetState(TExploreObject& object) {
  // Any database node enables the action, whatever its class name.
  if (dynamic_cast<TDb*>(&object)) return asEnabled;
  return ClassNameIn(object, {"TConfig", "TDrivers", "TNatDrivers", "TODBCDrivers", "TDriver", "TODBCDriver",
                              "TVirtualDriver", "TSys", "TFormats", "TSysInit", "TSysDate", "TSysTime", "TSysNumber"})
             ? asEnabled
             : asHidden;
}

void TRAVersionInfo::Execute(TExploreObject& object) {
  // Owned here and freed when Execute returns, after the modal loop ends.
  std::unique_ptr<TVerInfoForm> form(NewForm<TVerInfoForm>(Application));
  form->SetHelpFile(Application->HelpFile());
  form->SetHelpContext(4016);
  // Set before ShowModal, whose FormShow reads it.
  form->Libraries = VersionLibraries(object);
  form->ShowModal();
}

}  // namespace dbx
