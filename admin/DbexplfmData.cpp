// The main window's Data and SQL pages: the table and query datasets, the
// query history, transactions on the connected database and the blob viewer.
#include <algorithm>

#include "BlobView.h"
#include "Dbexplfm.h"
#include "Dialogs.h"
#include "Expldb.h"
#include "Format.h"
#include "Query.h"
#include "Scope.h"
#include "Services.h"
#include "Text.h"

using namespace fw;

namespace dbx {

namespace {

// More entries than this drop the oldest.
constexpr std::size_t kQueryHistoryLimit = 10;

}  // namespace

void TDbExplorerForm::CreateQueryScript() {
  // The form owns the script, and its pointer goes in DbQuery.
  DbQuery = new TQueryScript(this);
  DbQuery->SetName("DbQuery");
  // Keeps the script's own post-error handler, so each run can set it back before opening.
  queryErrorEvent_ = DbQuery->OnPostError;
  DbQuerySource->SetDataSet(DbQuery);
  // The query grid is visible only while the query is open.
  DbQuery->AfterOpen = [this](TDataSet*) { QueryGrid->SetVisible(true); };
  DbQuery->AfterClose = [this](TDataSet*) { QueryGrid->SetVisible(false); };
  UpdatePrevQuery();
}

// Gives an empty name when there is no object or it has no owning database.
std::string TDbExplorerForm::DatabaseNameOf(TExploreObject* object) {
  TDb* db = object ? OwningDb(object) : nullptr;
  return db ? db->Name() : std::string();
}

void TDbExplorerForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  // Reacts only to the removal of the current blob viewer, whether the user closed it or
  // SetBlobViewing deleted it.
  if (Operation != opRemove || AComponent != blobViewer_ || !blobViewer_) return;
  blobViewer_ = nullptr;
  viewingBlobs_ = false;
  // While the form is being destroyed, its buttons and menus are left alone.
  if (destroying_) return;
  SBViewBlobs->SetDown(false);
  MViewBlobs->SetChecked(false);
}

// ---- binding

void TDbExplorerForm::BindDataSet(TDataSet* dataSet, TExploreObject* object) {
  // Cancels any record being edited or inserted before closing, so closing does not fail on it.
  if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) dataSet->Cancel();
  dataSet->Close();
  if (currentGrid_) currentGrid_->Columns()->SetState(csDefault);
  AttachGrid(nullptr, nullptr);
  std::string database = DatabaseNameOf(object);
  // An object without a database leaves the dataset closed and unbound.
  if (database.empty()) return;
  if (auto* data = dynamic_cast<TDBDataSet*>(dataSet)) data->SetDatabaseName(database);
  if (auto* table = dynamic_cast<TTable*>(dataSet)) {
    // Clears the index fields before switching tables, since they belonged to the previous table.
    table->SetIndexFieldNames("");
    table->SetTableName(object->Name());
  }
}

// Keeps the blob viewer, currentGrid_ and the navigator pointing at the same grid; null detaches
// all three.
void TDbExplorerForm::AttachGrid(TDataSource* source, TDBGrid* grid) {
  if (blobViewer_) blobViewer_->SetGrid(grid);
  currentGrid_ = grid;
  DbNavigator->SetDataSource(source);
}

void TDbExplorerForm::TabDataShow(TObject*) {
  if (!shown_) return;
  // An error while opening the table is shown, and the page still appears.
  try {
    SetDataInfo("Contents of %s", shown_->Name());
    AttachGrid(DbTableSource, TableGrid);
    THourGlassScope hourglass;
    DbTable->Open();
  } catch (...) {
    Application->HandleException(this);
  }
}

void TDbExplorerForm::TabSQLShow(TObject*) {
  if (!shown_) return;
  try {
    SetDataInfo("Execute SQL queries in database %s", DatabaseNameOf(shown_));
    if (DbQuery->Active()) AttachGrid(DbQuerySource, QueryGrid);
    if (QueryMemo->CanFocus()) QueryMemo->SetFocus();
  } catch (...) {
    Application->HandleException(this);
  }
}

// ---- query history

std::string TDbExplorerForm::QueryHistory(int index) const {
  // Throws std::out_of_range for an index outside the history.
  return Trim(queryHistory_.at(static_cast<std::size_t>(index))->Text());
}

void TDbExplorerForm::UpdatePrevQuery() {
  // The memo's Tag is the index of the history entry it shows, and equal to the count for a new
  // query; Previous needs an index above 0.
  bool enabled = QueryMemo->Tag() > 0;
  SBQPrevQuery->SetEnabled(enabled);
  if (QPPrevQuery) QPPrevQuery->SetEnabled(enabled);
}

// Does nothing unless the memo was modified. In place on a stored entry, it overwrites that entry,
// or removes it when the text is now empty. Otherwise non-empty text is appended as a new entry.
void TDbExplorerForm::StoreQuery(bool inPlace) {
  if (!QueryMemo->Modified()) return;
  std::string text = Trim(QueryMemo->Text());
  auto shown = static_cast<std::size_t>(QueryMemo->Tag());
  if (inPlace && shown < queryHistory_.size()) {
    if (!text.empty()) queryHistory_[shown]->SetText(text);
    else queryHistory_.erase(queryHistory_.begin() + static_cast<std::ptrdiff_t>(shown));
  } else if (!text.empty()) {
    auto entry = std::make_unique<TStringList>();
    entry->SetText(text);
    queryHistory_.push_back(std::move(entry));
    // With 10 entries already stored, the new one goes to index 10 and the Tag becomes 10; erasing
    // the oldest leaves 10 entries, so the Tag equals the count.
    QueryMemo->SetTag(static_cast<std::intptr_t>(queryHistory_.size() - 1));
    // The memo's index then equals the count: it shows a new query.
    if (queryHistory_.size() > kQueryHistoryLimit) queryHistory_.erase(queryHistory_.begin());
  }
  QueryMemo->SetModified(false);
  UpdatePrevQuery();
}

void TDbExplorerForm::ShowQuery(int index) {
  int count = QueryHistoryCount();
  // Clamps to 0..count: with 3 entries, -1 shows entry 0, and 5 becomes 3, which clears the memo
  // for a new query.
  index = std::clamp(index, 0, count);
  QueryMemo->SetTag(index);
  if (index < count) QueryMemo->Lines()->Assign(queryHistory_[static_cast<std::size_t>(index)].get());
  else QueryMemo->Clear();
  QueryMemo->SetModified(false);
  UpdatePrevQuery();
}

void TDbExplorerForm::SBQPrevQueryClick(TObject*) {
  // Saves edits to the shown entry before moving to the previous one.
  StoreQuery(true);
  ShowQuery(static_cast<int>(QueryMemo->Tag()) - 1);
}

void TDbExplorerForm::SBQNextQueryClick(TObject*) {
  // Saves edits to the shown entry before moving to the next one.
  StoreQuery(true);
  ShowQuery(static_cast<int>(QueryMemo->Tag()) + 1);
}

void TDbExplorerForm::QPLoadClick(TObject*) {
  if (!LoadQueryDialog->Execute()) return;
  // Saves the memo's text in place if it shows an entry, or as a new entry otherwise, before the
  // file replaces it.
  StoreQuery(QueryMemo->Tag() < QueryHistoryCount());
  QueryMemo->Lines()->LoadFromFile(LoadQueryDialog->FileName());
  // The loaded text counts as a new, modified query, so the next store or run adds it to the
  // history.
  QueryMemo->SetTag(QueryHistoryCount());
  QueryMemo->SetModified(true);
  UpdatePrevQuery();
}

void TDbExplorerForm::QPSaveClick(TObject*) {
  if (SaveQueryDialog->Execute()) QueryMemo->Lines()->SaveToFile(SaveQueryDialog->FileName());
}

// ---- running a query

void TDbExplorerForm::SBQExecQueryClick(TObject*) {
  ShowStatus("");
  // Stores the text as a new entry, provided it was modified.
  StoreQuery(false);
  DbQuery->Close();
  // The options and the post-error handler are set again on every run.
  DbQuery->UseOptions(queryOptions_.LineDelimit, queryOptions_.StmtDelimit, queryOptions_.Escape,
                      queryOptions_.EscapeQuote, queryOptions_.Comments);
  DbQuery->SetRequestLive(queryOptions_.RequestLive);
  DbQuery->SQL()->SetText(QueryMemo->Text());
  DbQuery->OnPostError = queryErrorEvent_;
  AttachGrid(nullptr, nullptr);
  try {
    THourGlassScope hourglass;
    DbQuery->Open();
    AttachGrid(DbQuerySource, QueryGrid);
  } catch (const ENoResultSet&) {
    // a statement without rows: its count is the answer
  }
  // A negative count shows "Execution complete" instead of a row count.
  int rows = DbQuery->RowsAffected();
  ShowStatus(rows < 0 ? std::string("Execution complete") : Format("%d rows were affected", {rows}));
}

// ---- transactions

TDatabase* TDbExplorerForm::ConnectedDatabase() const {
  TExploreObject* object = GetActiveObject();
  return object ? GetConnectedDatabase(object) : nullptr;
}

void TDbExplorerForm::UpdateTransactionButtons() {
  TDatabase* database = ConnectedDatabase();
  bool available = database && TabSQL->TabVisible();
  DbDataPanel->SetVisible(available);
  SBTransaction->SetEnabled(available);
  bool running = database && database->InTransaction();
  SBTransaction->SetDown(running);
  SBRollbackTransaction->SetEnabled(running);
}

void TDbExplorerForm::SBTransactionClick(TObject*) {
  // The buttons are updated however the click ends, even on error.
  TScopeExit update([this] { UpdateTransactionButtons(); });
  TDatabase* database = ConnectedDatabase();
  if (!database) return;
  // The button works as a toggle: while a transaction runs, clicking commits it.
  if (database->InTransaction()) {
    database->Commit();
    return;
  }
  int level = tiReadCommitted;
  TMenuItem* levels[] = {MDirtyRead, MCommittedRead, MRepeatableRead};
  // The checked menu item's position becomes the isolation level, so the three items must stay in
  // TTransIsolation's order; with none checked, read committed is used.
  for (int i = 0; i < 3; ++i)
    if (levels[i]->Checked()) {
      level = i;
      break;
    }
  database->SetTransIsolation(static_cast<TTransIsolation>(level));
  database->StartTransaction();
}

void TDbExplorerForm::SBRollbackTransactionClick(TObject*) {
  TScopeExit update([this] { UpdateTransactionButtons(); });
  if (TDatabase* database = ConnectedDatabase()) database->Rollback();
}

void TDbExplorerForm::MIsolationClick(TObject*) {
  TDatabase* database = ConnectedDatabase();
  bool running = database && database->InTransaction();
  TMenuItem* levels[] = {MDirtyRead, MCommittedRead, MRepeatableRead};
  // While a transaction runs, only its own level stays enabled; otherwise all three are enabled.
  for (int i = 0; i < 3; ++i) levels[i]->SetEnabled(!running || static_cast<int>(database->TransIsolation()) == i);
}

void TDbExplorerForm::IsolationClick(TObject* Sender) { static_cast<TMenuItem*>(Sender)->SetChecked(true); }

// ---- the pages' popups and grids

void TDbExplorerForm::DataPopupMenuPopup(TObject*) {
  // Updates the edit items of both pages' popups, whichever page is showing.
  EnableEditItems({TPUndo, TPCut, TPCopy, TPPaste, TPEditDelete, TPSelectAll});
  EnableEditItems({QPUndo, QPCut, QPCopy, QPPaste, QPEditDelete, QPSelectAll});
  // Mirrors the transaction buttons: Begin when none is running, Commit when one is, Rollback as
  // its button allows.
  bool begin = SBTransaction->Enabled() && !SBTransaction->Down();
  bool commit = SBTransaction->Enabled() && SBTransaction->Down();
  bool rollback = SBRollbackTransaction->Enabled();
  for (TMenuItem* item : {TPBeginTrans, QPBeginTrans}) item->SetEnabled(begin);
  for (TMenuItem* item : {TPCommitTrans, QPCommitTrans}) item->SetEnabled(commit);
  for (TMenuItem* item : {TPRollbackTrans, QPRollbackTrans}) item->SetEnabled(rollback);
}

TDBGrid* TDbExplorerForm::FocusedGrid() const {
  auto* grid = dynamic_cast<TDBGrid*>(ActiveControl());
  // Only a DB grid that is both the active control and focused counts.
  return grid && grid->Focused() ? grid : nullptr;
}

void TDbExplorerForm::GridEditorModeClick(TObject*) {
  if (TDBGrid* grid = FocusedGrid()) grid->SetEditorMode(true);
}

void TDbExplorerForm::GridDeleteClick(TObject*) {
  TDBGrid* grid = FocusedGrid();
  TDataSet* data = grid && grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
  if (!data || !data->Active()) return;
  // A row being inserted is cancelled without a question; any other row is deleted only after the
  // user confirms.
  if (data->State() == dsInsert) data->Cancel();
  else if (MessageDlg("Delete record?", mtConfirmation, mbOKCancel, 0) == mrOk) data->Delete();
}

void TDbExplorerForm::GridDblClick(TObject* Sender) {
  auto* grid = static_cast<TDBGrid*>(Sender);
  // Double-clicking a blob field opens the blob viewer.
  if (dynamic_cast<TBlobField*>(grid->SelectedField())) SetBlobViewing(true);
}

// ---- the blob viewer

void TDbExplorerForm::SBViewBlobsClick(TObject*) { SetBlobViewing(!viewingBlobs_); }

void TDbExplorerForm::SetBlobViewing(bool on) {
  // Ignored while the form is being destroyed.
  if (destroying_) return;
  viewingBlobs_ = on;
  SBViewBlobs->SetDown(on);
  MViewBlobs->SetChecked(on);
  if (!on) {
    // Deleting the viewer makes Notification clear blobViewer_.
    delete blobViewer_;
    return;
  }
  if (blobViewer_) {
    blobViewer_->BringToFront();
  } else {
    blobViewer_ = NewForm<TBlobForm>(this);
    // Asks to be notified when the viewer is freed, so Notification can clear the pointer.
    blobViewer_->FreeNotification(this);
    blobViewer_->Show();
  }
  // Points the viewer at the current grid only when that grid is showing.
  if (currentGrid_ && currentGrid_->Showing()) blobViewer_->SetGrid(currentGrid_);
}

}  // namespace dbx
