/*
 * Records what a write to one configuration layer will change, before the write, and puts it back
 * unless the writes are committed. Each Keep call reads the current state of an alias, a driver's
 * three sections or one section under that layer's mode. It then pushes a closure holding copies
 * of that state. The destructor runs the closures newest first; each one reads the store again and
 * chooses how to put the state back. Commit saves the persistent layer and only then marks the
 * writes as kept.
 */
#include "ConfigWrites.h"

#include "DbXUtils.h"
#include "Services.h"
#include "Strings.h"
#include "Text.h"

using namespace fw;

namespace dbx {

namespace {

using TLines = std::vector<std::string>;

// Copies the lines out, so the kept state outlives the string list it came from.
TLines LinesOf(const TStrings& list) {
  TLines lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

void Fill(TStringList& list, const TLines& lines) {
  for (const std::string& line : lines) list.Add(line);
}

// True only when both hold the same number of options with the same names in the same order, case
// ignored; the values are not compared.
bool SameOptionNames(const TStrings& list, const TLines& lines) {
  if (list.Count() != static_cast<int>(lines.size())) return false;
  for (int i = 0; i < list.Count(); ++i)
    if (!SameText(list.Names(i), NamePart(lines[static_cast<std::size_t>(i)]))) return false;
  return true;
}

// Reads every line of the section in the session's current mode. An empty result is taken below to
// mean the section, and for INIT the driver, does not exist.
TLines SectionLines(const std::string& path) {
  TStringList lines;
  Session().GetConfigParams(path, "", &lines);
  return LinesOf(lines);
}

const char* const kDriverSections[] = {"INIT", "DB OPEN", "TABLE CREATE"};

// For driver D and section "INIT" this gives "\DRIVERS\D\INIT", with the driver name converted to
// OEM characters.
std::string DriverSection(const std::string& driver, const char* section) {
  return "\\DRIVERS\\" + CharToOem(driver) + "\\" + section;
}

}  // namespace

// Reverse order matters when one item was kept twice: the oldest kept state is put back last, so
// it is the one that stays.
TConfigWrites::~TConfigWrites() {
  if (committed_) return;
  // The failure that brought us here goes on to the caller; a put-back that
  // fails as well leaves the store changed (a renamed alias gone), so it is
  // reported on its own and the rest are still put back.
  for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) try {
      (*undo)();
    } catch (...) {
      ReportException(nullptr);
    }
}

// The closure copies the name, driver and options as they are now. It reads only layer_ through
// this, and that stays valid because the closures run in this object's destructor. The current
// notification setting is kept so the put-back tells listeners as the write did.
void TConfigWrites::KeepAlias(const std::string& name) {
  TSession& session = Session();
  TConfigModeScope mode(session, TConfigModes{layer_});
  const bool existed = session.IsAlias(name);
  std::string driver;
  TLines params;
  if (existed) {
    driver = session.GetAliasDriverName(name);
    TStringList list;
    session.GetAliasParams(name, &list);
    params = LinesOf(list);
  }
  undo_.push_back([this, name, existed, driver, params, notify = session.DBNotifyEnabled()] {
    TSession& s = Session();
    TNotifyScope tell(s, notify);
    TConfigModeScope scope(s, TConfigModes{layer_});
    TStringList old;
    Fill(old, params);
    const bool now = s.IsAlias(name);
    // A new alias (existed false, now true) is only deleted. An alias with the same driver and the
    // same option names gets its old values back in place. Any other alias is deleted if present
    // and added again with its old driver and options if it existed.
    if (existed && now && SameText(s.GetAliasDriverName(name), driver)) {
      // Changed values go back in place, where the alias keeps its place.
      TStringList current;
      s.GetAliasParams(name, &current);
      if (SameOptionNames(current, params)) {
        s.ModifyAlias(name, &old);
        return;
      }
    }
    if (now) s.DeleteAlias(name);
    if (existed) s.AddAlias(name, driver, &old);
  });
}

void TConfigWrites::KeepDriver(const std::string& name) {
  TSession& session = Session();
  TConfigModeScope mode(session, TConfigModes{layer_});
  std::vector<TLines> sections;
  // All three sections are read in the order of kDriverSections, so index i below always pairs a
  // kept section with its name.
  for (const char* section : kDriverSections) sections.push_back(SectionLines(DriverSection(name, section)));
  const bool existed = !sections.front().empty();
  undo_.push_back([this, name, existed, sections] {
    TSession& s = Session();
    TConfigModeScope scope(s, TConfigModes{layer_});
    // Four cases. A driver that is new is deleted. One absent before and now does nothing. One
    // deleted is added again from its INIT lines. Then each kept section with lines is written
    // back, so empty kept sections are left as they are now.
    const bool now = !SectionLines(DriverSection(name, "INIT")).empty();
    if (now && !existed) {
      s.DeleteDriver(name);
      return;
    }
    if (!existed) return;
    if (!now) {
      TStringList init;
      Fill(init, sections.front());
      s.AddDriver(name, &init);
    }
    for (std::size_t i = 0; i < sections.size(); ++i)
      if (!sections[i].empty()) {
        TStringList old;
        Fill(old, sections[i]);
        s.ModifyConfigParams(DriverSection(name, kDriverSections[i]), "", &old);
      }
  });
}

// The whole section is written back from the kept lines, whatever the write did to it.
void TConfigWrites::KeepSection(const std::string& path) {
  TSession& session = Session();
  TConfigModeScope mode(session, TConfigModes{layer_});
  TLines lines = SectionLines(path);
  undo_.push_back([this, path, lines] {
    TConfigModeScope scope(Session(), TConfigModes{layer_});
    TStringList old;
    Fill(old, lines);
    Session().ModifyConfigParams(path, "", &old);
  });
}

// If the save throws, committed_ stays false and the destructor puts back every kept state, so a
// failed save leaves the layer as it was.
void TConfigWrites::Commit() {
  if (layer_ == cfmPersistent) Session().SaveConfigFile();
  committed_ = true;
}

}  // namespace dbx
