// Writes to one layer of the engine's configuration that stand or fall with
// the save after them, so that the store never holds what the active file
// does not.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Database.h"
#include "Scope.h"

namespace dbx {

// Switches the session's database notifications for a block.
class TNotifyScope : public fw::TPropertyScope<fw::TSession, bool> {
public:
  TNotifyScope(fw::TSession& session, bool on)
      : TPropertyScope(session, &fw::TSession::DBNotifyEnabled, &fw::TSession::SetDBNotifyEnabled, on) {}
};

// Before each write the caller keeps what the write touches (an alias, a
// driver, a section) as the layer holds it then; Commit saves the
// persistent layer to the active file (a session layer is never saved).
// Until Commit succeeds, the end of the object puts back what was kept,
// last first, telling the session's listener as the write did, and the
// failure goes on: a failed write or save leaves the store as it was.
class TConfigWrites {
public:
  explicit TConfigWrites(fw::TConfigMode layer) : layer_(layer) {}
  ~TConfigWrites();
  TConfigWrites(const TConfigWrites&) = delete;
  TConfigWrites& operator=(const TConfigWrites&) = delete;

  void KeepAlias(const std::string& name);
  // Its INIT, DB OPEN and TABLE CREATE sections.
  void KeepDriver(const std::string& name);
  // A section by its full path, such as "\SYSTEM\INIT".
  void KeepSection(const std::string& path);
  void Commit();

private:
  fw::TConfigMode layer_;
  bool committed_ = false;
  std::vector<std::function<void()>> undo_;
};

}  // namespace dbx
