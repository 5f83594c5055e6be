/*
 * Implements the explorer tree. Each TExploreObject owns a property set, a children list and two
 * link lists made on first use. Each change goes from the object to its parent's children list,
 * which keeps a count of pending items and the sort order before passing the change on to its
 * owner. Edits move an object through its edit states. A lock count guards each operation, and
 * releasing the last lock makes the object validate itself, with validity gathered upward from
 * children and properties. Objects are found by path strings or numeric handles, and an object
 * frees itself when its lock count falls below zero.
 */
#include "DbExplif.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "Scope.h"
#include "Text.h"

namespace dbx {

using namespace std::string_view_literals;

FW_IMPLEMENT_CLASS(TExploreList)
FW_IMPLEMENT_CLASS(TExploreObject)

namespace {

constexpr int kDestroyingLockCount = -16383;  // 0xC001 as a signed 16-bit count

// Characters that end a plain name in a path.
const TCharSet& PathDelimiters() {
  // Built once on first use; a name that contains any of these characters has to be quoted in a
  // path.
  static const TCharSet s(U"\0\"!#%&'()*+,-/:;<=>?@"sv);
  return s;
}

// Any code point at or above 0x80 may start a plain name, so non-ASCII names stay unquoted.
bool StartsPlainName(TChar c) { return c == U'$' || c == U'_' || fw::IsDigit(c) || fw::IsLetter(c) || c >= 0x80; }

// Whether FindPath reads the name back unquoted.
bool ReadsBackPlain(std::string_view name) {
  TChars chars = fw::Utf8ToChars(name);
  if (chars.empty() || !StartsPlainName(chars[0])) return false;
  return std::none_of(chars.begin(), chars.end(), [](TChar c) { return PathDelimiters().Contains(c); });
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// ---------------------------------------------------------------- errors

fw::TStrings* RaiseToken() {
  // Only the list's address matters: passed as the error list, it means "throw the first error"
  // instead of collecting. ReportOrCollectError throws before adding to it, so it stays empty.
  static fw::TStringList token;
  return &token;
}

// With no list, or with the token, the error is thrown at once. Otherwise its message is added
// with the object attached, and validation goes on to the next check.
void ReportOrCollectError(fw::TStrings* errors, TExploreObject* object, TDbXErrorPtr error) {
  if (!error) return;
  if (!errors || errors == RaiseToken()) throw EDbXError(*error);
  errors->AddObject(error->Message(), object);
}

// Uses the parent list's own NameCompare, and skips the object itself, so keeping one's own name
// never counts as a clash.
TDbXErrorPtr CheckUniqueName(TExploreObject* parent, TExploreObject* object, const std::string& name) {
  TExploreList& children = parent->Children();
  for (int i = 0; i < children.Count(); ++i) {
    TExploreObject* child = children.Item(i);
    if (child != object && children.NameCompare(child->Name(), name) == 0)
      return MakeDbXError(Quoted(name) + " is not a unique name");
  }
  return nullptr;
}

// Starts in adding mode. '+' and '-' switch between setting and clearing for the letters that
// follow, and characters not in kOperationLetters are skipped. A letter's bit is its position
// there; the search starts at 1, so the first letter there never maps to a bit. If 'M' stood at
// position 3, "-M" would clear bit 8 of the mask passed in.
std::uint16_t ParseAttributeLetters(std::string_view text, std::uint16_t mask) {
  bool adding = true;
  for (char c : text) {
    if (c == '+') {
      adding = true;
    } else if (c == '-') {
      adding = false;
    } else {
      std::size_t pos = kOperationLetters.find(c, 1);
      if (pos == std::string_view::npos) continue;
      auto bit = static_cast<std::uint16_t>(1u << pos);
      mask = adding ? static_cast<std::uint16_t>(mask | bit) : static_cast<std::uint16_t>(mask & ~bit);
    }
  }
  return mask;
}

// ---------------------------------------------------------------- TExploreList

TExploreList::TExploreList(TExploreObject* owner, bool children)
    : NameCompare([](std::string_view a, std::string_view b) { return fw::CompareStr(a, b); }),
      owner_(owner),
      loaded_(!children) {
  // Only a children list sorts. A link list starts loaded and keeps its items in the order added.
  if (children) OnSort = [this](TExploreObject* a, TExploreObject* b) { return NameCompare(a->Name(), b->Name()); };
}

// Checks the bounds itself and never loads; GetItem is the form that loads first.
TExploreObject* TExploreList::Item(int index) const {
  if (index < 0 || index >= Count())
    throw fw::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return items_[static_cast<std::size_t>(index)];
}

int TExploreList::GetCount() {
  Load();
  return Count();
}

TExploreObject* TExploreList::GetItem(int index) {
  Load();
  return Item(index);
}

int TExploreList::IndexOf(const TExploreObject* object) const {
  auto it = std::find(items_.begin(), items_.end(), object);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TExploreObject* TExploreList::FindByName(std::string_view name) {
  Load();
  return FindMade(name);
}

// Searches only the items already made, never loading. Without a key function it compares each
// item in turn with NameCompare. With one, several items may share a key, and then the earliest in
// list order wins.
TExploreObject* TExploreList::FindMade(std::string_view name) const {
  if (!nameKey_) {
    for (TExploreObject* item : items_)
      if (NameCompare(item->Name(), name) == 0) return item;
    return nullptr;
  }
  auto [first, last] = byName_.equal_range(nameKey_(name));
  if (first == last) return nullptr;
  if (std::next(first) == last) return first->second;
  // Names the same but for case, as while a rename is pending: the first in order.
  for (TExploreObject* item : items_)
    for (auto it = first; it != last; ++it)
      if (it->second == item) return item;
  return nullptr;
}

// Rebuilds the index from every current item, so it may be set after items have been added.
void TExploreList::IndexNames(TNameKey key) {
  nameKey_ = std::move(key);
  byName_.clear();
  for (TExploreObject* item : items_) byName_.emplace(nameKey_(item->Name()), item);
}

TExploreObject* TExploreList::FindOrRaise(std::string_view name) {
  TExploreObject* item = FindByName(name);
  if (!item) RaiseDbXError("Object " + std::string(name) + " does not exist");
  return item;
}

// A null class or an empty type name matches anything; the first match in list order is returned.
TExploreObject* TExploreList::Find(fw::TClass cls, std::string_view typeName) {
  Load();
  for (TExploreObject* item : items_)
    if ((!cls || item->InheritsFrom(cls)) && (typeName.empty() || item->GetTypeName() == typeName)) return item;
  return nullptr;
}

// stable_sort keeps items that compare equal in their current order.
void TExploreList::Sort() {
  Load();
  if (OnSort)
    std::stable_sort(items_.begin(), items_.end(),
                     [this](TExploreObject* a, TExploreObject* b) { return OnSort(a, b) < 0; });
}

// states is a bit set indexed by edit state: bit n counts the items in state n, and states 8 and
// above are never counted. For example, 0b110 counts the items in states 1 and 2.
int TExploreList::CountInState(std::uint8_t states) const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [states](TExploreObject* item) {
    return item->editState_ < 8 && (states >> item->editState_) & 1;
  }));
}

// Does not set loaded_ itself. For a children list, the owner hears of it from this list and runs
// SetChildrenLoaded, which loads or releases the children and sets the flag.
void TExploreList::SetLoaded(bool flag) {
  if (flag == loaded_) return;
  owner_->Changed(this, flag ? evChildAdded : evChildRemoved, 0);
}

// With no pending item the list counts as valid whatever the items' own levels. Otherwise the
// highest level wins, and the scan stops at vaInvalid since nothing is higher.
int TExploreList::AggregateValidity() const {
  if (pending_ == 0) return vaValid;
  int validity = vaValid;
  for (TExploreObject* item : items_) {
    validity = std::max<int>(validity, item->validity_);
    if (validity == vaInvalid) break;
  }
  return validity;
}

// Validates only the items already made, without loading.
void TExploreList::ValidateAll(fw::TStrings* errors) {
  for (int i = 0; i < Count(); ++i) items_[static_cast<std::size_t>(i)]->ValidateIfNeeded(errors);
}

// Works on a copy, because a state change notifies the owner and may change this list.
void TExploreList::SetEditStateAll(int state) {
  std::vector<TExploreObject*> items = items_;
  for (TExploreObject* item : items) item->ChangeState(state);
}

// For example, a move from 0 to modified adds 1, from modified to new adds nothing, and from new
// back to 0 takes 1 away.
void TExploreList::CountEditState(const TExploreObject* sender, int state) {
  // Only a move between zero and non-zero changes the count; a state set to
  // the one it already has must not.
  if ((sender->editState_ != 0) != (state != 0)) pending_ += state != 0 ? 1 : -1;
}

// The list first updates its own count and order, then passes the event to its owner unless the
// owner's lock state stops it. A child still being constructed is not moved into place when added.
// A rename sends evChildMoved before the evName itself.
void TExploreList::Changed(TExploreObject* sender, int event, const TExploreArg& arg) {
  switch (event) {
    case evEditState:
      CountEditState(sender, arg.Number);
      break;
    case evChildAdded:
      if (TExploreObject* child = arg.Object) {
        if (child->lockState_ != lsConstructing) MoveToSortedPlace(child);
        if (child->editState_ != 0) ++pending_;
      }
      break;
    case evChildRemoved:
      if (arg.Object && arg.Object->editState_ != 0) --pending_;
      break;
    case evName:
      MoveToSortedPlace(sender);
      if (PassesToOwner(owner_->lockState_)) owner_->Changed(sender, evChildMoved, sender);
      break;
    default:
      break;
  }
  if (PassesToOwner(owner_->lockState_)) owner_->Changed(sender, event, arg);
}

// Scans from the end for the last item that does not sort after the object, and inserts after it.
// With A, C and D, an object renamed to B lands after A, and one equal to an existing name lands
// after it. The name index is not touched.
void TExploreList::MoveToSortedPlace(TExploreObject* object) {
  if (!OnSort) return;
  auto it = std::find(items_.begin(), items_.end(), object);
  if (it == items_.end()) return;
  items_.erase(it);
  int i = Count() - 1;
  while (i >= 0 && OnSort(items_[static_cast<std::size_t>(i)], object) > 0) --i;
  items_.insert(items_.begin() + (i + 1), object);
}

// Adds at the end without sorting; a children list sorts through the evChildAdded that follows.
void TExploreList::Append(TExploreObject* object) {
  items_.push_back(object);
  if (nameKey_) byName_.emplace(nameKey_(object->Name()), object);
}

// The index entry is found under the object's current name, so this must run before the name
// changes or after Renamed.
void TExploreList::Remove(TExploreObject* object) {
  auto it = std::find(items_.begin(), items_.end(), object);
  if (it == items_.end()) return;
  items_.erase(it);
  Unindex(object, object->Name());
}

// Returns whether an entry was found, so Renamed adds back only objects that this list had
// indexed.
bool TExploreList::Unindex(TExploreObject* object, const std::string& name) {
  if (!nameKey_) return false;
  auto [first, last] = byName_.equal_range(nameKey_(name));
  auto it = std::find_if(first, last, [&](const auto& entry) { return entry.second == object; });
  if (it == last) return false;
  byName_.erase(it);
  return true;
}

void TExploreList::Renamed(TExploreObject* object, const std::string& oldName) {
  // Only items are indexed.
  if (Unindex(object, oldName)) byName_.emplace(nameKey_(object->Name()), object);
}

// ---------------------------------------------------------------- TExploreObject: life

TExploreObject::TExploreObject()
    : properties_(std::make_unique<TEProperties>(this)), children_(std::make_unique<TExploreList>(this, true)) {}

// The handle is dropped here as well, for an object deleted without going through BeginDestroy.
TExploreObject::~TExploreObject() { DropHandle(); }

namespace {

// Handles are counted up and never given again, so a handle kept past its
// object's end finds nothing.
struct THandles {
  // Handle 0 means "none", so counting starts at 1.
  std::int64_t last = 0;
  std::unordered_map<std::int64_t, TExploreObject*> objects;
};

THandles& Handles() {
  static THandles handles;
  return handles;
}

}  // namespace

// A handle is given only on first request, and its map entry lasts until DropHandle.
std::int64_t TExploreObject::Handle() {
  if (handle_ == 0) {
    THandles& handles = Handles();
    handle_ = ++handles.last;
    handles.objects[handle_] = this;
  }
  return handle_;
}

// Returns null for 0, for a handle never given, and for the handle of an object that is freed or
// being freed.
TExploreObject* TExploreObject::FromHandle(std::int64_t handle) {
  const THandles& handles = Handles();
  auto it = handles.objects.find(handle);
  return it == handles.objects.end() ? nullptr : it->second;
}

void TExploreObject::DropHandle() {
  if (handle_ == 0) return;
  Handles().objects.erase(handle_);
  handle_ = 0;
}

void TExploreObject::Construct(TExploreObject* parent) {
  // undo what Init did; the creator frees the object
  fw::TScopeFail undo([this] {
    BeginDestroy();
    BeforeDestroy();
  });
  Init(parent);
}

// The constructing lock taken here is released later: by SetChildrenLoaded for loaded children, by
// AbandonNew on a failed creation, or by the caller after NewObject turns it into an editing lock.
void TExploreObject::Init(TExploreObject* parent) {
  if (parent) {
    Lock(lsConstructing);
    SetParent(parent);
  }
}

// The delete is in a scope-exit guard, so it runs even when BeforeDestroy throws.
void TExploreObject::Free() {
  BeginDestroy();
  fw::TScopeExit erase([this] { delete this; });
  BeforeDestroy();
}

// Validity is set to valid before listeners hear of the end, so a parent's aggregate no longer
// counts this object as invalid.
void TExploreObject::BeginDestroy() {
  if (destroying_) return;
  // marked first, so that whatever the listener does while it hears of the
  // end cannot free the object a second time
  destroying_ = true;
  lockState_ = lsReleased;
  lockCount_ = kDestroyingLockCount;
  validity_ = vaValid;
  DropHandle();  // an object on its way out is no longer found
  Fire(evDestroying, 0);
}

// links_[0] holds the objects this one has added as dependents, and links_[1] the objects that
// added it. Both lists are copied before the loop, because RemoveDependent edits them. The parent
// link goes last, after the children and properties.
void TExploreObject::BeforeDestroy() {
  if (links_[1]) {
    std::vector<TExploreObject*> linkers = links_[1]->items_;
    for (TExploreObject* other : linkers) other->RemoveDependent(this);
  }
  if (links_[0]) {
    std::vector<TExploreObject*> targets = links_[0]->items_;
    for (TExploreObject* other : targets) RemoveDependent(other);
  }
  ReleaseChildren();
  properties_->Clear();
  SetParent(nullptr);
}

// Last first. A child that a lock keeps alive leaves the tree: it must not
// point at a parent that no longer holds it.
void TExploreObject::ReleaseChildren() {
  // Release returns false only when it freed the child, whose teardown has already removed it from
  // this list. A true return means a lock kept the child, so it is detached here; without that,
  // this loop would not end.
  while (children_->Count() > 0) {
    TExploreObject* child = children_->items_.back();
    if (child->Release(lsReleased) && child->parent_ == this) child->SetParent(nullptr);
  }
}

// Returns the previous state, so the matching Release can put it back.
int TExploreObject::Lock(int state) {
  int previous = lockState_;
  lockState_ = static_cast<std::uint8_t>(state);
  ++lockCount_;
  return previous;
}

// Each Lock must be matched by one Release. A count that drops below zero frees the object, so an
// unlocked object at 0 is freed by a single Release. Returns false only when this call freed it.
bool TExploreObject::Release(int state) {
  lockState_ = static_cast<std::uint8_t>(state);
  --lockCount_;
  // Freed once: releases below zero while the object is going do nothing.
  if (destroying_) return true;
  if (lockCount_ < 0) {
    Free();
    return false;
  }
  return true;
}

// The check runs only when the last lock goes. failed asks for invalid, and otherwise asking for
// valid on an object that is not yet valid makes it validate now.
bool TExploreObject::ReleaseAndCheck(int state, bool failed) {
  if (!Release(state)) return false;
  if (lockCount_ == 0) RequestValidation(failed ? vaInvalid : vaValid);
  return true;
}

// On a throw the lock is released as failed and the exception goes on. A false return means the
// release freed the object, so callers must not touch it afterwards.
bool TExploreObject::RunLocked(int state, const std::function<void()>& operation) {
  int previous = Lock(state);
  {
    fw::TScopeFail release([&] { ReleaseAndCheck(previous, true); });
    operation();
  }
  return ReleaseAndCheck(previous);
}

// ---------------------------------------------------------------- TExploreObject: names and masks

void TExploreObject::Fire(int event, const TExploreArg& arg) {
  // There is one listener, and an object without one fires nothing.
  if (OnChange) OnChange(this, event, arg);
}

// The index is updated first, so lookups by the new name work while the change is being told. An
// object under construction tells only its own listener.
void TExploreObject::SetName(const std::string& name) {
  if (name == name_) return;
  std::string old = std::exchange(name_, name);
  if (parent_) parent_->children_->Renamed(this, old);
  if (lockState_ != lsConstructing) NotifyParentAndDependents(evName, name);
  Fire(evName, name);
}

std::string PathStep(std::string_view name) { return ReadsBackPlain(name) ? std::string(name) : QuoteString(name); }

// Joins steps with '/' from the root down, with no leading slash. Plain names stay as they are, as
// in Databases/Sales; any other name goes through QuoteString.
std::string TExploreObject::GetPath() {
  std::string step = PathStep(name_);
  return parent_ ? parent_->GetPath() + "/" + step : step;
}

// "TAlias" gives "Alias"; a class name without a leading 'T' is returned unchanged.
std::string TExploreObject::GetTypeName() {
  const std::string& name = ClassName();
  return !name.empty() && name[0] == 'T' ? name.substr(1) : name;
}

// Opening disables new, delete, modify and rename. Closing lifts only those four bits, so anything
// else disabled stays disabled.
void TExploreObject::SetActive(bool active) {
  constexpr std::uint16_t kWhileOpen = opNew | opDelete | opModify | opRename;
  ApplyMasks(active ? static_cast<std::uint16_t>(disabled_ | kWhileOpen)
                    : static_cast<std::uint16_t>(disabled_ & ~kWhileOpen));
  Fire(evActive, active ? 1 : 0);
}

// In browse, data, open and refresh are enabled and apply and cancel disabled. While editing,
// cancel is enabled, and apply only when the object is valid or deleted. Bits this method does not
// name keep their state in disabled_.
void TExploreObject::UpdateState() {
  std::uint16_t enable = 0, disable = 0;
  if (editState_ == esBrowse) {
    enable = opData | opOpen | opRefresh;
    if (!IsActive()) {
      enable |= opDelete | opModify | opRename;
      if (!children_->Loaded()) enable |= opNew;
    }
    disable = opApply | opCancel;
  } else {
    enable = opCancel;
    if (validity_ == vaValid || editState_ == esDeleted)
      enable |= opApply;
    else
      disable |= opApply;
    disable |= opData | opOpen | opRefresh;
    if (editState_ == esDeleted) disable |= opDelete | opModify | opRename;
  }
  ApplyMasks(static_cast<std::uint16_t>((disabled_ & ~enable) | disable));
}

// enabled_ is what is declared minus what is disabled. evOperations fires with the previous
// enabled mask only when the result changes.
void TExploreObject::ApplyMasks(std::uint16_t disabled) {
  // E follows M
  bool modify = (declared_ & opModify) && !(disabled & opModify);
  disabled = modify ? static_cast<std::uint16_t>(disabled & ~opEditText) : static_cast<std::uint16_t>(disabled | opEditText);
  std::uint16_t previous = enabled_;
  disabled_ = disabled;
  enabled_ = static_cast<std::uint16_t>(declared_ & ~disabled_);
  if (enabled_ != previous) Fire(evOperations, previous);
}

void TExploreObject::SetAttributes(std::uint16_t mask) {
  declared_ = mask;
  UpdateState();
}

void TExploreObject::ChangeAttributes(std::uint16_t set, std::uint16_t clear) {
  // clear is taken out before set is added, so a bit named in both ends up set.
  SetAttributes(static_cast<std::uint16_t>((declared_ & ~clear) | set));
}

// True for an openable object that is not active, and for a non-openable one that is active. A
// closed object is not loaded by LoadUnlessClosed, and its children are not validated.
bool TExploreObject::IsClosed() { return IsActive() != ((declared_ & opOpen) != 0); }

// Strict: an object is never its own ancestor, and a null other gives false.
bool TExploreObject::IsAncestorOf(const TExploreObject* other) const {
  for (const TExploreObject* p = other ? other->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

void TExploreObject::ResortInParent() {
  if (parent_) parent_->children_->MoveToSortedPlace(this);
}

// ---------------------------------------------------------------- TExploreObject: links

TExploreList& TExploreObject::GetLinkList(int n) {
  // Link lists are built as non-children lists, so they neither sort nor load.
  if (!links_[n]) links_[n] = std::make_unique<TExploreList>(this, false);
  return *links_[n];
}

// parent_ is cleared before the old parent is told, so listeners see the object already detached.
// A new parent gets the object at the end of its children list, and the evChildAdded sent here
// moves it into place unless it is being constructed.
void TExploreObject::SetParent(TExploreObject* parent) {
  if (parent == parent_) return;
  if (TExploreObject* old = parent_) {
    old->children_->Remove(this);
    parent_ = nullptr;
    old->LinkNotification(this, true, false, true);
    LinkNotification(old, true, false, false);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_->Append(this);
    parent_->LinkNotification(this, true, true, true);
    LinkNotification(parent_, true, true, false);
  }
}

// A duplicate or null object is ignored. Both sides' lists are updated before either is told,
// though LinkNotification passes on only child links.
void TExploreObject::AddDependent(TExploreObject* object) {
  if (!object || GetLinkList(0).IndexOf(object) >= 0) return;
  GetLinkList(0).Append(object);
  object->GetLinkList(1).Append(this);
  LinkNotification(object, false, true, false);
  object->LinkNotification(this, false, true, true);
}

void TExploreObject::RemoveDependent(TExploreObject* object) {
  if (!object || !links_[0] || links_[0]->IndexOf(object) < 0) return;
  links_[0]->Remove(object);
  if (object->links_[1]) object->links_[1]->Remove(this);
  LinkNotification(object, false, false, false);
  object->LinkNotification(this, false, false, true);
}

// Only the parent's side of a parent–child link reaches a list. Dependent links and the child's
// own side are dropped.
void TExploreObject::LinkNotification(TExploreObject* object, bool isChild, bool added, bool isTarget) {
  if (isChild && isTarget) children_->Changed(object, added ? evChildAdded : evChildRemoved, object);
}

// The lock marks this object as notifying, so a chain of links that comes back to it stops there.
// Dependents that are descendants of this object are skipped; they hear of it through the tree.
void TExploreObject::NotifyParentAndDependents(int event, const TExploreArg& arg) {
  int previous = Lock(lsNotifying);
  fw::TScopeExit release([&] { Release(previous); });
  if (parent_ && parent_->lockState_ != lsNotifying) {
    parent_->children_->Changed(this, event, arg);
  } else if (parent_ && event == evEditState) {
    // A path through links came back to a child of a parent still telling
    // others of its own change: the parent hears of it no more, but its
    // count must follow.
    parent_->children_->CountEditState(this, arg.Number);
  }
  if (links_[1]) {
    std::vector<TExploreObject*> dependents = links_[1]->items_;
    for (TExploreObject* other : dependents)
      if (other->lockState_ != lsNotifying && !IsAncestorOf(other)) other->Changed(this, event, arg);
  }
}

// ---------------------------------------------------------------- TExploreObject: notifications

void TExploreObject::Changed(fw::TObject* sender, int event, const TExploreArg& arg) {
  // Holds the object while the notification runs; releasing may free it.
  // Ending the hold checks validity like any last lock, or a flag set here
  // would keep S disabled until some later edit.
  bool hold = event != evValidity && (arg.IsSet() || editState_ != esBrowse) && lockCount_ == 0;
  // Only unlocked objects take the hold, so a notification inside a running operation leaves the
  // lock to that operation.
  int held = hold ? Lock(lockState_) : 0;
  {
    fw::TScopeFail release([&] {
      if (hold) ReleaseAndCheck(held, true);
    });
    switch (event) {
      case evProperties:
        Fire(evProperties, arg);
        // Argument 1 makes the object modified when the sending property, or the whole property
        // set, holds a pending edit; argument 2 only marks the object for validation again.
        if (arg.Number == 1) {
          auto* property = dynamic_cast<TEProperty*>(sender);
          if ((property && property->EditState() != esBrowse) ||
              (sender == properties_.get() && properties_->PendingCount() > 0))
            ChangeState(esModified);
        } else if (arg.Number == 2) {
          FlagValidation();
        }
        break;
      case evEditState:
        // A property leaving browse makes the object modified. A child leaving browse makes it
        // child-pending, and a child back in browse lets it return too once nothing else is
        // pending.
        if (dynamic_cast<TEProperty*>(sender)) {
          if (arg.Number != esBrowse) ChangeState(esModified);
        } else if (arg.Number != esBrowse) {
          ChangeState(esChildPending);
        } else {
          ReturnToBrowseUnlessPending();
        }
        FlagValidation();
        break;
      case evValidity:
        RequestValidation(arg.Number);
        break;
      case evChildAdded:
      case evChildRemoved:
        // From the object's own children list, these events mean the list was loaded or unloaded
        // (see SetLoaded). The removal is fired before the children go, and the addition after
        // they are made.
        if (sender == children_.get()) {
          if (event == evChildRemoved) Fire(evChildRemoved, 0);
          SetChildrenLoaded(event == evChildAdded);
          if (event == evChildAdded) Fire(evChildAdded, 0);
          if (children_->PendingCount() > 0)
            ChangeState(esChildPending);
          else
            ReturnToBrowseUnlessPending();
          FlagValidation();
        } else if (links_[1] && sender == links_[1].get()) {
          // a link list tells nothing
        } else {
          Fire(event, arg.Object);
          if (event == evChildAdded && arg.Object && arg.Object->editState_ != esBrowse)
            ChangeState(esChildPending);
          else
            ReturnToBrowseUnlessPending();
          FlagValidation();
        }
        break;
      case evName:
        LinkRenamed(dynamic_cast<TExploreObject*>(sender));
        break;
      case evChildMoved:
        Fire(evChildMoved, arg);
        FlagValidation();
        break;
      default:
        break;
    }
  }
  if (hold) ReleaseAndCheck(held);
}

// Only an object being edited, and not deleted, is marked, and only once until it is validated
// again.
void TExploreObject::FlagValidation() {
  if (editState_ != esBrowse && editState_ != esDeleted && validity_ != vaNeedsValidation)
    SetValidity(vaNeedsValidation);
}

// Only states not above esChildPending in value go back to browse, and only with no child pending.
void TExploreObject::ReturnToBrowseUnlessPending() {
  if (editState_ <= esChildPending && children_->PendingCount() == 0) ChangeState(esBrowse);
}

// After a fill, each made child gets its operation masks. A child still holding its construction
// lock has it released, leaving its count at 0, so a later Release frees it.
void TExploreObject::SetChildrenLoaded(bool flag) {
  RunLocked(lsLoading, [&] {
    if (flag) {
      children_->loaded_ = true;
      {
        // what was made so far goes, so that the next fill starts afresh
        fw::TScopeFail unload([this] {
          ReleaseChildren();
          children_->loaded_ = false;
        });
        LoadChildren();
      }
      std::vector<TExploreObject*> made = children_->items_;
      for (TExploreObject* child : made) {
        child->UpdateState();
        if (child->lockState_ == lsConstructing && child->lockCount_ > 0) child->Release(lsIdle);
      }
    } else {
      ReleaseChildren();
      children_->loaded_ = false;
    }
    UpdateState();
  });
}

// ---------------------------------------------------------------- TExploreObject: edit states

void TExploreObject::ChangeState(int state) {
  // The state only rises, except for a return to browse; a request for a lower non-browse state is
  // ignored.
  if (state > editState_ || (state == esBrowse && editState_ != esBrowse)) SetEditState(state);
}

void TExploreObject::SetEditState(int state) {
  // The parent's list is told before editState_ changes, because CountEditState compares the old
  // state with the new one.
  NotifyParentAndDependents(evEditState, state);
  if (state != editState_) Fire(evEditState, state);
  editState_ = static_cast<std::uint8_t>(state);
  switch (state) {
    case esBrowse:
      // Back in browse, the saved name is dropped, pending properties and children are set to
      // browse, and the object counts as valid.
      savedName_.clear();
      if (properties_->PendingCount() > 0) properties_->SetEditStateAll(esBrowse);
      if (children_->PendingCount() > 0) children_->SetEditStateAll(esBrowse);
      SetValidity(vaValid);
      break;
    case esNew:
    case esDeleted:
      // A new or deleted object takes back a name saved by DoRename before its members are moved
      // to the same state.
      if (!savedName_.empty()) {
        std::string saved = std::move(savedName_);
        savedName_.clear();
        SetName(saved);
      }
      properties_->SetEditStateAll(state);
      children_->SetEditStateAll(state);
      if (state == esDeleted)
        SetValidity(vaValid);
      else
        RequestValidation(vaNeedsValidation);
      break;
    default:
      RequestValidation(vaNeedsValidation);
      break;
  }
  UpdateState();
}

// ---------------------------------------------------------------- TExploreObject: validation

void TExploreObject::SetValidity(int level) {
  // Nothing of a deleted object is validated again, so a level above 0 would
  // stay and block its parent's Apply.
  if (editState_ == esDeleted) level = vaValid;
  // Fired before validity_ is stored, so the listener still sees the old level on the object.
  Fire(evValidity, level);
  validity_ = static_cast<std::uint8_t>(level);
  NotifyParentAndDependents(evValidity, level);
  if (!destroying_) UpdateState();
}

// Returns early when the object is already at or above the level asked, or is already valid when
// valid is asked, and when it is in browse or deleted or beyond. Invalid is only recorded, as is
// needs-validation under a lock, or any level during validation. Otherwise validation runs now
// with the token, so the first error throws. ValidateNow has already marked the object invalid,
// and the throw is dropped here.
void TExploreObject::RequestValidation(int level) {
  if (level > vaValid ? validity_ >= level : validity_ == vaValid) return;
  if (editState_ == esBrowse || editState_ >= esDeleted) return;
  if (destroying_) {
    SetValidity(vaValid);
    return;
  }
  if (lockState_ == lsValidating || (level == vaNeedsValidation && lockCount_ > 0) || level == vaInvalid) {
    SetValidity(level);
    return;
  }
  try {
    ValidateNow(RaiseToken());
  } catch (const EDbXError&) {
  }
}

// With a real list, the error count decides the level. If this call holds the only lock, Validate
// runs, with the token throwing at the first error, and the level then comes from the children. A
// null list makes the first error mark the object invalid and then leave this method; a token or a
// real list keeps it here.
void TExploreObject::ValidateNow(fw::TStrings* errors) {
  int previous = Lock(lsValidating);
  fw::TScopeExit release([&] { Release(previous); });
  try {
    bool realList = errors && errors != RaiseToken();
    bool single = lockCount_ == 1;
    int before = realList ? errors->Count() : 0;
    if (realList || single) Validate(errors);
    if (realList) {
      SetValidity(errors->Count() == before ? vaValid : vaInvalid);
    } else if (single) {
      SetValidity(children_->AggregateValidity());
    } else {
      // Nested in another lock nothing was validated, so the object cannot
      // count as valid yet: its own last lock validates it.
      int known = properties_->PendingCount() > 0 ? properties_->AggregateValidity() : children_->AggregateValidity();
      SetValidity(known == vaInvalid ? vaInvalid : vaNeedsValidation);
    }
  } catch (const EDbXError&) {
    SetValidity(vaInvalid);
    if (!errors) throw;
  }
}

void TExploreObject::ValidateIfNeeded(fw::TStrings* errors) {
  if (validity_ != vaValid) ValidateNow(errors);
}

// The text is checked only when it can be edited, the properties only beyond child-pending, and
// the children only when the object is not closed.
void TExploreObject::Validate(fw::TStrings* errors) {
  ReportOrCollectError(errors, this, ValidateName(name_));
  if (Enabled(opEditText)) ReportOrCollectError(errors, this, ValidateText(GetText(0)));
  if (editState_ > esChildPending) properties_->Validate(errors);
  if (!IsClosed()) children_->ValidateAll(errors);
}

// Returns the first error's message, or empty when the object is valid or becomes valid.
std::string TExploreObject::GetValidationText() {
  try {
    ValidateIfNeeded(nullptr);
  } catch (const EDbXError& e) {
    return e.Message();
  }
  return {};
}

// A root needs only a non-empty name; any other object's name must also be unique among its
// siblings.
TDbXErrorPtr TExploreObject::ValidateName(const std::string& name) {
  if (name.empty()) return MakeDbXError(Quoted("") + " is not a valid name");
  if (parent_) return CheckUniqueName(parent_, this, name);
  return nullptr;
}

std::string TExploreObject::ValidateNameOrRaise(const std::string& name) {
  if (TDbXErrorPtr error = ValidateName(name)) throw EDbXError(*error);
  return MakeUniqueName(name, false);
}

// Up to 9 trailing digits are read as the first number, and candidates count up from there, 0
// giving the bare stem. With "Alias3" taken, it tries "Alias3", then "Alias4". An empty base with
// type "Alias" starts at "Alias1". After 4097 candidates it throws the last error.
std::string TExploreObject::MakeUniqueName(const std::string& base, bool numbered) {
  if (!numbered) return base;
  std::string stem = base.empty() ? GetTypeName() + "1" : base;
  std::size_t digits = 0;
  while (digits < 9 && digits < stem.size() && fw::IsDigit(static_cast<unsigned char>(stem[stem.size() - 1 - digits])))
    ++digits;
  long long start = digits ? std::stoll(stem.substr(stem.size() - digits)) : 0;
  stem.resize(stem.size() - digits);
  for (long long i = 0;; ++i) {
    long long n = start + i;
    std::string candidate = n == 0 ? stem : stem + std::to_string(n);
    TDbXErrorPtr error = ValidateName(candidate);
    if (!error) return candidate;
    if (i >= 4096) throw EDbXError(*error);
  }
}

// ---------------------------------------------------------------- TExploreObject: operations' steps

void TExploreObject::DoCreateChild(TExploreObject*& result, TExploreObject* /*source*/, int /*kind*/) {
  // By default no child can be made; a null result tells CreateChild there is nothing to abandon.
  result = nullptr;
}

void TExploreObject::DoCreate(TExploreObject*& result, const std::string& /*parameter*/) {
  if (result) result->ChangeState(esNew);
}

void TExploreObject::DoRename(const std::string& name) {
  // The first name is kept only once before a rename, for an object whose state is below esNew and
  // that declares apply or cancel, so a cancel can restore it.
  if (editState_ < esNew && savedName_.empty() && (declared_ & (opApply | opCancel))) savedName_ = name_;
  SetName(name);
}

// A new object is taken out and released at once; any other is only marked deleted until Apply.
void TExploreObject::DoDelete() {
  if (editState_ == esNew)
    DetachAndRelease();
  else
    ChangeState(esDeleted);
}

void TExploreObject::DetachAndRelease() {
  SetParent(nullptr);
  Release(lsReleased);
}

void TExploreObject::DoApply() {
  EndPendingEdits();
  FinishEdits();
}

void TExploreObject::DoCancel() {
  EndPendingEdits();
  FinishEdits();
}

// A deleted object keeps its state. An object with pending children goes back to child-pending,
// and its properties to browse.
void TExploreObject::DoEndEdit() {
  savedName_.clear();
  if (editState_ == esDeleted) return;
  if (children_->PendingCount() == 0) {
    ChangeState(esBrowse);
  } else {
    SetEditState(esChildPending);
    if (properties_->PendingCount() > 0) properties_->SetEditStateAll(esBrowse);
  }
}

// The index advances only when the same child is still at i, so a child applied or cancelled away
// leaves its successor at i. An EAbortOp from one child releases it as failed and the loop goes
// on. Any other exception releases the child as failed and propagates.
void TExploreObject::EndPendingEdits() {
  Require(lockState_ == lsApplying || lockState_ == lsCancelling);
  bool applying = lockState_ == lsApplying;
  if (!children_->Loaded() || children_->PendingCount() == 0) return;
  for (int i = 0; i < children_->Count();) {
    TExploreObject* child = children_->items_[static_cast<std::size_t>(i)];
    bool alive = true;
    if (child->editState_ != esBrowse && child->lockState_ != lsApplying && child->lockState_ != lsCancelling) {
      int previous = child->Lock(applying ? lsApplying : lsCancelling);
      bool aborted = false;
      {
        fw::TScopeFail release([&] { child->ReleaseAndCheck(previous, true); });
        try {
          if (applying)
            child->DoApply();
          else
            child->DoCancel();
        } catch (const EAbortOp&) {
          aborted = true;
        }
      }
      alive = child->ReleaseAndCheck(previous, aborted);
    }
    if (alive && i < children_->Count() && children_->items_[static_cast<std::size_t>(i)] == child) ++i;
  }
}

// Applying writes each pending property first. An applied deletion, or a cancelled creation,
// removes the object. With children still pending the object stays as it is, and a cancel restores
// the saved name.
void TExploreObject::FinishEdits() {
  bool applying = lockState_ == lsApplying;
  if (applying) {
    for (int i = 0; i < properties_->Count(); ++i) {
      TEProperty* property = properties_->Property(i);
      if (property->EditState() != esBrowse) property->ApplyValue();
    }
  }
  if ((editState_ == esDeleted && applying) || (editState_ == esNew && !applying)) {
    DetachAndRelease();
    return;
  }
  if (children_->PendingCount() > 0) return;
  if (!applying && !savedName_.empty()) {
    std::string saved = std::move(savedName_);
    savedName_.clear();
    SetName(saved);
  }
  savedName_.clear();
  ChangeState(esBrowse);
}

// The name is made unique before the comparison, so a name that changes only through that step
// still counts as a rename.
void TExploreObject::RenameTo(const std::string& name) {
  std::string unique = MakeUniqueName(name, false);
  // the same name is no rename: no state change, no event
  if (unique == name_) return;
  ChangeState(esModified);
  RequestValidation(vaNeedsValidation);
  DoRename(unique);
}

void TExploreObject::DoSetText(const std::string& /*text*/) { RaiseNotSupported(); }

TEActions* TExploreObject::GetActions() { return &RegisteredActions(); }

void TExploreObject::AssignPropertyEditor(TEPropertyDef* definition) {
  definition->SetEditor(FindRegisteredEditor(ClassType(), GetTypeName(), definition->Name()));
}

// ---------------------------------------------------------------- TExploreObject: paths

TExploreObject* TExploreObject::FindChild(TScanner& scanner) {
  // A run of dots: "." is this object and each further dot goes up one parent, so ".." is the
  // parent; going above the root gives null. "/" is a separator, ":Type" finds the first child of
  // that type, and a quoted or plain name finds a child by name.
  TChar c = scanner.ReadChar(0);
  if (c == U'.') {
    scanner.Next();
    TExploreObject* object = this;
    while (object && scanner.CharIs(0, U'.')) {
      scanner.Next();
      object = object->parent_;
    }
    return object;
  }
  if (c == U'/') {
    scanner.Next();
    return this;
  }
  if (c == U':') {
    scanner.Next();
    std::string typeName = scanner.ReadUntil(PathDelimiters());
    return typeName.empty() ? nullptr : children_->Find(nullptr, typeName);
  }
  if (c == U'"') {
    // undoubled, as GetPath doubled them
    std::string name = UnquoteDouble("\"" + scanner.ReadQuoted() + "\"");
    return children_->FindByName(name);
  }
  if (StartsPlainName(c)) return children_->FindByName(scanner.ReadUntil(PathDelimiters()));
  // Any other first character is an error, and the whole path goes into the message.
  RaiseDbXError(kInternalError, "Bad find path: " + scanner.Text());
}

// A leading '/' starts from the root, so "/Databases/Sales" is found from any object in the tree.
// The result is null as soon as a step finds nothing.
TExploreObject* TExploreObject::FindPath(std::string_view path) {
  TScanner scanner;
  scanner.SetDoubledQuotes(true);
  scanner.SetText(path);
  TExploreObject* object = this;
  if (scanner.CharIs(0, U'/')) {
    while (object->parent_) object = object->parent_;
    scanner.Next();
  }
  while (object && scanner.InRange()) object = object->FindChild(scanner);
  return object;
}

// ---------------------------------------------------------------- TExploreObject: public operations

void TExploreObject::Require(bool condition) {
  // Each public operation checks its conditions through this, so a disallowed call raises the same
  // not-supported error.
  if (!condition) RaiseNotSupported();
}

void TExploreObject::LoadUnlessClosed() {
  if (!IsClosed()) Load();
}

void TExploreObject::Load() {
  properties_->Load();
  children_->Load();
}

void TExploreObject::Open() {
  Require(Enabled(opOpen));
  if (IsActive()) return;
  // Listeners hear evOpening before the masks change: 1 for opening, 0 for closing.
  Fire(evOpening, 1);
  SetActive(true);
}

void TExploreObject::Close() {
  Require(Enabled(opOpen));
  if (!IsActive()) return;
  Fire(evOpening, 0);
  SetActive(false);
}

void TExploreObject::Refresh() {
  Require(Enabled(opRefresh));
  // The masks are updated only if the object survived the refresh.
  if (RunLocked(lsRefreshing, [this] { DoRefresh(); })) UpdateState();
}

namespace {

// A new object that failed to come whole stays, invalid, for the user to see
// and cancel; its construction lock goes.
void AbandonNew(TExploreObject* result, TExploreObject* source) {
  // A create that hands back its source object abandons nothing.
  if (!result || result == source) return;
  result->SetValidity(vaInvalid);
  if (result->LockCount() > 0) result->Release(lsIdle);
}

}  // namespace

TExploreObject* TExploreObject::CreateChild(TExploreObject* source, int kind) {
  LoadUnlessClosed();
  // kind must name one of the eight bits of the mask AllowedChildKinds returns for this source.
  Require(kind >= 0 && kind <= 7 && ((AllowedChildKinds(source) >> kind) & 1));
  TExploreObject* result = nullptr;
  fw::TScopeFail abandon([&] { AbandonNew(result, source); });
  DoCreateChild(result, source, kind);
  return result;
}

TExploreObject* TExploreObject::NewObject(const std::string& parameter) {
  LoadUnlessClosed();
  Require(Enabled(opNew));
  TExploreObject* result = nullptr;
  {
    fw::TScopeFail abandon([&] { AbandonNew(result, nullptr); });
    DoCreate(result, parameter);
  }
  // The construction lock is handed over as an editing lock, so the caller ends it with EndEdit.
  if (result && result->lockCount_ > 0) result->lockState_ = lsEditing;
  return result;
}

void TExploreObject::Edit() {
  LoadUnlessClosed();
  Require(Enabled(opModify) && (lockState_ == lsIdle || lockState_ == lsEditing));
  // On success the lock stays held until EndEdit; only a throw releases it here.
  int previous = Lock(lsEditing);
  fw::TScopeFail release([&] { ReleaseAndCheck(previous, true); });
  ChangeState(esModified);
}

void TExploreObject::EndEdit() {
  Require(lockState_ == lsEditing);
  // The last EndEdit returns the object to idle and validates it, and the result shows in its
  // validity.
  if (!Release(lockCount_ == 1 ? lsIdle : lsEditing)) return;
  if (lockCount_ == 0) ValidateIfNeeded(nullptr);
}

void TExploreObject::Rename(const std::string& name) {
  LoadUnlessClosed();
  Require(Enabled(opRename));
  if (!RunLocked(lsEditing, [&] { RenameTo(name); })) return;
  // Once no lock is left, a name that is still not valid is thrown to the caller.
  if (lockCount_ == 0 && validity_ != vaValid)
    if (TDbXErrorPtr error = ValidateName(name_)) throw EDbXError(*error);
}

void TExploreObject::SetText(const std::string& text) {
  LoadUnlessClosed();
  Require(Enabled(opText));
  bool alive = RunLocked(lsEditing, [&] {
    ChangeState(esModified);
    RequestValidation(vaNeedsValidation);
    DoSetText(text);
  });
  if (!alive) return;
  if (lockCount_ == 0 && validity_ != vaValid)
    if (TDbXErrorPtr error = ValidateText(text)) throw EDbXError(*error);
}

std::string TExploreObject::GetText(int index) {
  // Texts 0 and 1 of a deleted object read as empty; higher indexes are still read.
  if (index < 2 && editState_ == esDeleted) return {};
  return GetTextAt(index);
}

void TExploreObject::Delete() {
  LoadUnlessClosed();
  Require(Enabled(opDelete));
  RunLocked(lsEditing, [this] { DoDelete(); });
}

void TExploreObject::Apply() {
  LoadUnlessClosed();
  // Refused while any lock is held; an object in browse returns with nothing to apply.
  Require(lockCount_ == 0 && (editState_ == esBrowse || Enabled(opApply)));
  if (editState_ == esBrowse) return;
  RunLocked(lsApplying, [this] { DoApply(); });
}

void TExploreObject::Cancel() {
  LoadUnlessClosed();
  Require(lockCount_ == 0 && (editState_ == esBrowse || Enabled(opCancel)));
  if (editState_ == esBrowse) return;
  RunLocked(lsCancelling, [this] { DoCancel(); });
}

// ---------------------------------------------------------------- TExploreObject: properties by name

void TExploreObject::SetPropertyValue(const std::string& name, const fw::Variant& value) {
  properties_->PropertyByName(name)->SetValue(value);
}

std::string TExploreObject::GetPropertyText(const std::string& name) {
  // Reads text index 1 of the property, where GetPropertyStoredText reads index 0.
  return properties_->PropertyByName(name)->GetText(1);
}

std::string TExploreObject::GetPropertyStoredText(const std::string& name) {
  return properties_->PropertyByName(name)->GetText(0);
}

void TExploreObject::SetPropertyText(const std::string& name, const std::string& text) {
  properties_->PropertyByName(name)->SetTextVia(1, text);
}

// The value is stored, and the object's PropertyChanged runs only when notify is set.
void TExploreObject::StorePropertyValue(const std::string& name, const fw::Variant& value, bool notify) {
  TEProperty* property = properties_->PropertyByName(name);
  property->StoreValue(value);
  if (notify) PropertyChanged(property);
}

}  // namespace dbx
