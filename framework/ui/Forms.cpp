/*
 * Sets up the process-wide Screen and Application objects and implements top-level forms over Qt
 * widgets. Forms map border styles and icons to window flags and derive their client area from
 * system metrics. They handle showing, the modal loop, close actions and focus movement. Every
 * form joins Screen's list when constructed and leaves it in BeforeDestruction. Forms made by
 * CreateForm are owned by Application, whose HandleMessage drives both Run and each ShowModal
 * loop. TModalScope puts activation back after a modal loop, and the screen part reads its size
 * and pixels per inch from FW_SCREEN or the real display.
 */
#include "Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdlib>

#include "Dialogs.h"
#include "Exceptions.h"
#include "FormReader.h"
#include "Menus.h"
#include "QtControls.h"
#include "Scope.h"
#include "Shell.h"
#include "Text.h"

namespace fw {

// Set by the UiGlobals constructor during static initialisation and reset to null by its
// destructor, so code running at the end of the process must test them.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// The application object and the screen live for the whole program; the
// forms go while Qt is still there.
namespace {
// "Form1.DataSource1" in a form file: a component of another form, found
// by the form's name among the screen's forms.
TComponent* FindFormComponent(std::string_view name) {
  // Splits at the first dot: for "Form1.DataSource1", "Form1" is compared case-insensitively with
  // each form's Name and "DataSource1" is looked up in the first form that matches, even if it is
  // not found there. A name without a dot, or no Screen, gives null.
  const std::size_t dot = name.find('.');
  if (!Screen || dot == std::string_view::npos) return nullptr;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (SameText(f->Name(), name.substr(0, dot))) return f->FindComponent(name.substr(dot + 1));
  }
  return nullptr;
}
}  // namespace

// Owns the screen and the application. The screen is made first and freed last, so forms freed by
// the application can still remove themselves from Screen's list.
struct UiGlobals {
  std::unique_ptr<TScreen> screen;
  std::unique_ptr<TApplication> app;
  UiGlobals() {
    screen = std::make_unique<TScreen>(nullptr);
    Screen = screen.get();
    app = std::make_unique<TApplication>(nullptr);
    Application = app.get();
    // Lets form files refer to components of other forms by "Form.Component".
    SetFindGlobalComponent(&FindFormComponent);
    // Qt runs this routine while its application object is being destroyed, so forms lose their
    // widgets while Qt still exists.
    qAddPostRoutine(&UiGlobals::BeforeQtGoes);
  }
  ~UiGlobals() {
    // At the end of the process Qt's own statics may be gone: the windows
    // that are left are not freed, only forgotten.
    SetWindowsAbandoned();
    // The application goes first: its destructor frees the forms, whose BeforeDestruction calls
    // Screen->RemoveForm.
    app.reset();
    Application = nullptr;
    screen.reset();
    Screen = nullptr;
  }
  UiGlobals(const UiGlobals&) = delete;
  UiGlobals& operator=(const UiGlobals&) = delete;

  // Application frees the forms it owns; forms still in Screen's list afterwards have other owners
  // and only drop their Qt windows.
  static void BeforeQtGoes() {
    if (Application) Application->FreeForms();
    // Forms that others own keep their state but lose their windows.
    if (Screen)
      for (int i = 0; i < Screen->FormCount(); ++i) Screen->Forms(i)->DestroyHandle();
  }
};

namespace {
// A static object: its constructor runs before main, which is why Screen and Application exist
// before any user code.
UiGlobals globals;
}

// ---------------------------------------------------------------- system metrics

int GetSystemMetrics(int Index) {
  // Fixed metrics, except the screen size, which comes from Screen (1024x768 without one). The
  // full-screen height takes off one caption height: 768 gives 749. Unknown indexes give 0.
  // FrameWidth, CaptionHeight and MenuHeight take their sizes from here.
  switch (Index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return Screen ? Screen->Width() : 1024;
    case SM_CYSCREEN: return Screen ? Screen->Height() : 768;
    case SM_CYFULLSCREEN: return (Screen ? Screen->Height() : 768) - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    default: return 0;
  }
}

unsigned GetDoubleClickTime() {
  EnsureQtApplication();
  // Clamped to at least 1 ms, so callers never get 0 from a platform that reports no interval.
  return static_cast<unsigned>(std::max(1, QApplication::doubleClickInterval()));
}

// ---------------------------------------------------------------- forms

FW_PUBLISH(TCustomForm) {
  // Published properties read from form files and the defaults they are compared with.
  c.Property("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
  c.Property("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons);
  c.Property("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
  // Set through the design setter, which remembers the value while loading so that Loaded can
  // apply it again once the frame is known.
  c.Property("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetDesignClientHeight)
      .Stored(false)
      .Range(MinFormCoordinate, MaxFormCoordinate);
  c.Property("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetDesignClientWidth)
      .Stored(false)
      .Range(MinFormCoordinate, MaxFormCoordinate);
  c.Property("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
  c.Property("HelpFile", &TCustomForm::HelpFile, &TCustomForm::SetHelpFile);
  c.Property("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false);
  c.Property("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
  c.Property("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
  c.Property("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned);
  c.Property("Scaled", &TCustomForm::Scaled, &TCustomForm::SetScaled).Default(true);
  c.Property("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState).Default(wsNormal);
  c.Event("OnActivate", &TCustomForm::OnActivate);
  c.Event("OnClose", &TCustomForm::OnClose);
  c.Event("OnCloseQuery", &TCustomForm::OnCloseQuery);
  c.Event("OnCreate", &TCustomForm::OnCreate);
  c.Event("OnDeactivate", &TCustomForm::OnDeactivate);
  c.Event("OnDestroy", &TCustomForm::OnDestroy);
  c.Event("OnHide", &TCustomForm::OnHide);
  c.Event("OnPaint", &TCustomForm::OnPaint);
  c.Event("OnShow", &TCustomForm::OnShow);
}

FW_IMPLEMENT_CLASS(TForm)

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // The base SetVisible is called directly: the form's own override would record visibility as
  // read from a file or show a window.
  TControl::SetVisible(false);
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
  SetColor(clBtnFace);
  SetParentFont(false);
  // Starts at the screen's value, so Loaded scales only when a form file gives a different
  // PixelsPerInch.
  pixelsPerInch_ = Screen ? Screen->PixelsPerInch() : 96;
  SetBounds(0, 0, 320, 240);
  // Each form stays in Screen's list from here until BeforeDestruction.
  if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() = default;

// OnDestroy runs first, while the controls still exist. A mouse capture held by one of the form's
// controls is dropped before they are destroyed, and the menu is detached so it no longer points
// at this form.
void TCustomForm::BeforeDestruction() {
  RunOnDestroy();
  if (Screen) Screen->RemoveForm(this);
  if (GetCaptureControl() && ContainsControl(GetCaptureControl())) SetCaptureControl(nullptr);
  DestroyControls();
  SetMenu(nullptr);
  activeControl_ = nullptr;
  focusedControl_ = nullptr;
  TWinControl::BeforeDestruction();
}

void TCustomForm::AfterConstruction() {
  // Guarded so that a second call does nothing.
  if (created_) return;
  created_ = true;
  // Only derived classes have a resource, read under their class name. Plain TForm and TCustomForm
  // are built in code.
  if (ClassType() != TForm::StaticClass() && ClassType() != TCustomForm::StaticClass())
    ReadComponentRes(this, ClassName());
  DoCreate();
  // A Visible read from the file takes effect only after OnCreate has run.
  if (visibleInFile_) Show();
}

void TCustomForm::RunOnDestroy() {
  // Runs once: both FreeForms and BeforeDestruction call it. OnDestroy fires only for forms that
  // got as far as AfterConstruction.
  if (destroyed_) return;
  destroyed_ = true;
  if (created_) DoDestroy();
}

void TCustomForm::DoCreate() {
  if (!OnCreate) return;
  try {
    OnCreate(this);
  } catch (...) {
    // Without an application the exception escapes to whoever created the form.
    if (Application) Application->HandleException(this);
    else throw;
  }
}

void TCustomForm::DoDestroy() {
  if (!OnDestroy) return;
  try {
    OnDestroy(this);
  } catch (...) {
    // Swallowed without an application, so destruction always continues.
    if (Application) Application->HandleException(this);
  }
}

// Applies the loaded client size, then scales from the designed PPI to the screen's. Designed at
// 96 on a 120 screen, ScaleBy(120, 96) makes a 320-wide client 400 wide. Anchor rules are then
// taken again for every control at every depth, against the final sizes. Storing the screen's PPI
// means a later Loaded does not scale twice.
void TCustomForm::Loaded() {
  TComponent::Loaded();
  // The controls' anchors are read against the designed sizes.
  std::vector<TControl*> all;
  // Depth-first walk collecting each control, including the controls inside containers.
  std::function<void(TWinControl*)> collect = [&](TWinControl* w) {
    for (int i = 0; i < w->ControlCount(); ++i) {
      TControl* c = w->Controls(i);
      all.push_back(c);
      if (auto* cw = dynamic_cast<TWinControl*>(c)) collect(cw);
    }
  };
  // Alignment stays off while sizes change; TScopeFail turns it back on only if something throws,
  // and the normal path re-enables and realigns below.
  DisableAlign();
  {
    // Realigning may raise: on the normal path it runs outside the scope.
    TScopeFail enableAlign([this] { EnableAlign(); });
    if (loadedClientWidth_ > 0) SetClientWidth(loadedClientWidth_);
    if (loadedClientHeight_ > 0) SetClientHeight(loadedClientHeight_);
    int screenPpi = Screen ? Screen->PixelsPerInch() : 96;
    if (scaled_ && pixelsPerInch_ > 0 && pixelsPerInch_ != screenPpi) ScaleBy(screenPpi, pixelsPerInch_);
    pixelsPerInch_ = screenPpi;
    collect(this);
    for (TControl* c : all) c->UpdateAnchorRules();
  }
  EnableAlign();
  Realign();
}

void TCustomForm::ScaleBy(int M, int D) {
  // Equal factors change nothing; D of 0 would divide by zero.
  if (M == D || D == 0) return;
  DisableAlign();
  {
    TScopeFail enableAlign([this] { EnableAlign(); });
    // scaling_ is true only inside this block and is restored however it ends.
    TRestoreScope scaling(scaling_, true);
    // The client size is read before the children change, and then scaled by M/D.
    int cw = ClientWidth(), ch = ClientHeight();
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(M, D);
    Font()->SetHeight(MulDiv(Font()->Height(), M, D));
    // The scaled font is the form's own from now on.
    SetParentFont(false);
    SetClientWidth(MulDiv(cw, M, D));
    SetClientHeight(MulDiv(ch, M, D));
  }
  // Only the direct children renew their anchor rules here.
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->UpdateAnchorRules();
  EnableAlign();
}

void TCustomForm::SetDesignClientWidth(int v) {
  // Remembered while loading, because the border style and menu read later change how the outer
  // size maps to the client size; the value is also applied at once.
  if (ComponentState().Contains(csLoading)) loadedClientWidth_ = v;
  SetClientWidth(v);
}

void TCustomForm::SetDesignClientHeight(int v) {
  if (ComponentState().Contains(csLoading)) loadedClientHeight_ = v;
  SetClientHeight(v);
}

void TCustomForm::SetPixelsPerInch(int v) {
  // 0 is kept, which makes Loaded skip scaling; any other value below 36 is ignored.
  if (v != 0 && v < 36) return;
  pixelsPerInch_ = v;
}

int TCustomForm::FrameWidth() const {
  // Sizeable styles use a 4-pixel frame, other framed styles 3, bsNone none.
  switch (borderStyle_) {
    case bsNone: return 0;
    case bsSizeable:
    case bsSizeToolWin: return GetSystemMetrics(SM_CXFRAME);
    default: return GetSystemMetrics(SM_CXDLGFRAME);
  }
}

int TCustomForm::CaptionHeight() const {
  // Tool windows use the small caption (15), others 19.
  switch (borderStyle_) {
    case bsNone: return 0;
    case bsToolWindow:
    case bsSizeToolWin: return GetSystemMetrics(SM_CYSMCAPTION);
    default: return GetSystemMetrics(SM_CYCAPTION);
  }
}

int TCustomForm::MenuHeight() const { return menu_ ? GetSystemMetrics(SM_CYMENU) : 0; }

TRect TCustomForm::GetClientRect() const {
  int f = FrameWidth();
  // Outer size minus the frames, caption and menu bar, and never negative. A sizeable 320x240 form
  // with a menu gets 312x194.
  return Rect(0, 0, std::max(0, Width() - 2 * f), std::max(0, Height() - 2 * f - CaptionHeight() - MenuHeight()));
}

// The window's frame is the window system's: the client area starts at the
// window's top left, below the menu bar.
TPoint TCustomForm::ClientOffset() const { return {0, MenuHeight()}; }

TPoint TCustomForm::ClientOrigin() const {
  // A shown window asks Qt for the global position of the point just below the menu bar; otherwise
  // the origin is computed from the bounds, frame, caption and menu.
  if (bridge_ && WidgetOf(this)->isVisible()) {
    QPoint g = WidgetOf(this)->mapToGlobal(QPoint(0, MenuHeight()));
    return {g.x(), g.y()};
  }
  int f = FrameWidth();
  return {Left() + f, Top() + f + CaptionHeight() + MenuHeight()};
}

void TCustomForm::SetMenu(TMainMenu* v) {
  if (v == menu_) return;
  // A menu can belong to only one form, so it is first taken from its previous one.
  if (v && v->form_ && v->form_ != this) v->form_->SetMenu(nullptr);
  // The client area keeps its size: the window grows or shrinks by the bar.
  int clientHeight = ClientHeight();
  if (menu_) menu_->form_ = nullptr;
  menu_ = v;
  if (v) {
    v->form_ = this;
    // The form is told when the menu is freed, and Notification then clears menu_.
    v->FreeNotification(this);
  }
  // The client height is restored, so adding a menu makes the outer height grow by 19 and removing
  // it shrinks it. None of this runs while the form is being destroyed.
  if (!ComponentState().Contains(csDestroying)) {
    SetClientHeight(clientHeight);
    UpdateWidgetGeometry();
    UpdateMenuBar(this);
    // The client area moved down or up inside the window.
    for (TControl* c : controls_) c->UpdateWidgetGeometry();
    Realign();
  }
}

void TCustomForm::UpdateWidgetGeometry() {
  // syncing_ is set while a change is coming from the window itself, so it is not pushed back to
  // the widget.
  if (!bridge_ || syncing_) return;
  TRect r = GetClientRect();
  WidgetOf(this)->move(Left(), Top());
  // Sizeable styles lift any earlier fixed size before resizing; other styles are fixed so the
  // user cannot resize them.
  if (borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin) {
    WidgetOf(this)->setMinimumSize(0, 0);
    WidgetOf(this)->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The Qt widget holds the client area plus the menu bar; the frame and caption belong to the
    // window system.
    WidgetOf(this)->resize(r.Width(), r.Height() + MenuHeight());
  } else {
    WidgetOf(this)->setFixedSize(r.Width(), r.Height() + MenuHeight());
  }
}

// Takes a position reported by the window into the form's bounds without echoing it back to the
// widget.
void TCustomForm::WindowMoved(int x, int y) {
  if (x == Left() && y == Top()) return;
  TRestoreScope syncing(syncing_, true);
  TWinControl::SetBounds(x, y, Width(), Height());
}

// Qt reports the widget's size, menu bar included. It is turned into an outer size: with a menu, a
// 312x213 widget on a sizeable form gives a 194-high client and a 320x240 form.
void TCustomForm::WindowResized(int clientWidth, int clientHeight) {
  clientHeight = std::max(0, clientHeight - MenuHeight());
  TRect r = GetClientRect();
  if (clientWidth == r.Width() && clientHeight == r.Height()) return;
  int f = FrameWidth();
  TRestoreScope syncing(syncing_, true);
  TWinControl::SetBounds(Left(), Top(), clientWidth + 2 * f, clientHeight + 2 * f + CaptionHeight() + MenuHeight());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (v == borderStyle_) return;
  // The outer size stays; the client area follows the new frame.
  borderStyle_ = v;
  if (bridge_) {
    ApplyWindowFlags();
    UpdateWidgetGeometry();
  }
  // The outer size stays the same, and the client area follows the new frame.
  Realign();
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
  borderIcons_ = v;
  if (bridge_) ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  formStyle_ = v;
  if (bridge_) ApplyWindowFlags();
}

void TCustomForm::SetWindowState(TWindowState v) {
  windowState_ = v;
  // It is only stored while hidden; SetVisible applies it when the form is shown.
  if (!bridge_ || !WidgetOf(this)->isVisible()) return;
  switch (v) {
    case wsMinimized: WidgetOf(this)->showMinimized(); break;
    case wsMaximized: WidgetOf(this)->showMaximized(); break;
    default: WidgetOf(this)->showNormal(); break;
  }
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // Style is replaced, not added to, so no bits from the base class remain. A null WndParent makes
  // the form a top-level window.
  Params.Style = WS_CLIPCHILDREN;
  Params.WndParent = nullptr;
  switch (borderStyle_) {
    case bsNone: Params.Style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: Params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      Params.Style |= WS_POPUP | WS_CAPTION;
      Params.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
  }
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) Params.ExStyle |= WS_EX_TOOLWINDOW;
  if (formStyle_ == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
  if (borderIcons_.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
}

TControlBridge* TCustomForm::CreateWidget(const TCreateParams&) {
  auto* w = new TBridged<QWidget>(this, nullptr);
  // Closing the window must not delete the widget that the form still refers to.
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  return w;
}

// Brings the new widget in line with the form's flags, geometry, title and menu bar.
void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  ApplyWindowFlags();
  UpdateWidgetGeometry();
  WidgetOf(this)->setWindowTitle(ToQString(Caption()));
  UpdateMenuBar(this);
}

// Minimize is never offered for dialogs, and maximize only for bsSizeable. CustomizeWindowHint
// limits the title bar to the buttons listed here.
void TCustomForm::ApplyWindowFlags() {
  if (!bridge_) return;
  Qt::WindowFlags f = Qt::Window;
  switch (borderStyle_) {
    case bsNone: f |= Qt::FramelessWindowHint; break;
    case bsDialog: f = Qt::Dialog; break;
    case bsToolWindow:
    case bsSizeToolWin: f = Qt::Tool; break;
    default: break;
  }
  f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (borderIcons_.Contains(biSystemMenu)) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (borderIcons_.Contains(biMinimize) && borderStyle_ != bsDialog) f |= Qt::WindowMinimizeButtonHint;
  if (borderIcons_.Contains(biMaximize) && (borderStyle_ == bsSizeable)) f |= Qt::WindowMaximizeButtonHint;
  if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  // Qt hides a widget whose window flags change, so a shown form is shown again.
  bool shown = WidgetOf(this)->isVisible();
  WidgetOf(this)->setWindowFlags(f);
  if (shown) WidgetOf(this)->show();
}

void TCustomForm::ApplyWidgetState() {
  TWinControl::ApplyWidgetState();
  if (!bridge_) return;
  ApplyPaletteColors(WidgetOf(this), Color(), Font()->Color(), true);
  // The window icon is taken from the application's icon only when that icon holds a TBitmap.
  if (Application && Application->Icon()->Graphic()) {
    if (auto* b = dynamic_cast<TBitmap*>(Application->Icon()->Graphic()))
      WidgetOf(this)->setWindowIcon(QIcon(QPixmap::fromImage(b->Image())));
  }
}

void TCustomForm::TextChanged() {
  if (bridge_) WidgetOf(this)->setWindowTitle(ToQString(Caption()));
}

// Centres a 320x240 form on a 1024x768 screen at (352, 264). Owner and main-form centring fall
// back to the screen when there is no other form, or when that form is this one. Other positions
// keep the bounds as set.
void TCustomForm::PlaceOnScreen() {
  auto centreOn = [this](int x, int y, int w, int h) {
    SetBounds(x + (w - Width()) / 2, y + (h - Height()) / 2, Width(), Height());
  };
  int sw = Screen ? Screen->Width() : 1024, sh = Screen ? Screen->Height() : 768;
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: centreOn(0, 0, sw, sh); break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* other = position_ == poMainFormCenter && Application ? Application->MainForm()
                                                                        : dynamic_cast<TCustomForm*>(Owner());
      if (other && other != this) centreOn(other->Left(), other->Top(), other->Width(), other->Height());
      else centreOn(0, 0, sw, sh);
      break;
    }
    default: break;
  }
}

void TCustomForm::SetVisible(bool v) {
  // While loading, the value is only recorded; AfterConstruction shows the form after OnCreate.
  if (ComponentState().Contains(csLoading)) {
    visibleInFile_ = v;
    return;
  }
  if (v == Visible()) {
    // Showing a form that is already visible just brings it to the front.
    if (v && bridge_) WidgetOf(this)->raise();
    return;
  }
  if (v) {
    // A form is placed only the first time it is shown, so a position the user gave it later
    // survives hiding.
    if (!placed_) {
      placed_ = true;
      PlaceOnScreen();
    }
    // The handle exists before OnShow, so handlers can use the widget; the visible flag is set
    // only after them.
    HandleNeeded();
    DoShow();
    TControl::SetVisible(true);
    if (windowState_ == wsMaximized) WidgetOf(this)->showMaximized();
    else if (windowState_ == wsMinimized) WidgetOf(this)->showMinimized();
    WidgetOf(this)->raise();
    WidgetOf(this)->activateWindow();
  } else {
    DoHide();
    TControl::SetVisible(false);
    // A control of a form gone from the screen would never see the release.
    if (GetCaptureControl() && ContainsControl(GetCaptureControl())) SetCaptureControl(nullptr);
  }
}

bool TCustomForm::Showing() const { return Visible(); }

void TCustomForm::Show() {
  SetVisible(true);
  if (bridge_) {
    WidgetOf(this)->raise();
    WidgetOf(this)->activateWindow();
  }
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

// Needs a hidden, enabled form that is not already modal. The loop pumps messages and then checks
// the result. Termination sets mrCancel, and so does the form being hidden by other code. A set
// result goes through CloseModal, which can reset it if closing is refused.
int TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  // Ends last, once the form is hidden, however the loop ends.
  TModalScope modal;
  modal_ = true;
  modalResult_ = mrNone;
  // Becomes false if the form is deleted during the loop, for example by a release. The form is
  // then not touched again and mrCancel is returned.
  auto alive = LifeToken();
  HandleNeeded();
  WidgetOf(this)->setWindowModality(Qt::ApplicationModal);
  {
    // If something throws, the modal state is cleared and the form hidden, provided it still
    // exists.
    TScopeFail endModal([&] {
      if (!*alive) return;
      modal_ = false;
      if (bridge_) WidgetOf(this)->setWindowModality(Qt::NonModal);
      Hide();
    });
    Show();
    while (*alive) {
      if (Application) Application->HandleMessage();
      if (!*alive) break;
      if (Application && Application->Terminated()) modalResult_ = mrCancel;
      if (modalResult_ != mrNone) CloseModal();
      if (modalResult_ != mrNone) break;
      if (!Visible()) modalResult_ = mrCancel;  // hidden by someone: the modal loop ends
    }
  }
  if (!*alive) return mrCancel;
  TModalResult result = modalResult_;
  modal_ = false;
  Hide();
  if (bridge_) WidgetOf(this)->setWindowModality(Qt::NonModal);
  return result;
}

// A refused CloseQuery keeps mrNone, and the loop goes on. caHide and caMinimize keep the result,
// so the loop ends. caFree also ends it, and the posted release deletes the form afterwards.
void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  switch (action) {
    case caNone: modalResult_ = mrNone; break;
    case caFree: Release(); break;
    default: break;
  }
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  // Closing is allowed unless the handler sets the flag to false.
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close() {
  // A modal form only sets mrCancel; the modal loop does the query and the close.
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form ends the application whatever action OnClose chose, unless that action
  // is caNone.
  if (Application && Application->MainForm() == this) Application->Terminate();
  else if (action == caHide) Hide();
  else if (action == caMinimize) SetWindowState(wsMinimized);
  else Release();
}

// Deletion is posted, so the form is freed from the message loop after the current handler has
// returned.
void TCustomForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TCustomForm::CMRelease(TMessage&) { delete this; }

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::SetFocus() {
  // Already active: focus is left where it is.
  if (active_) return;
  if (!Visible() || !Enabled()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  SetWindowFocus();
}

bool TCustomForm::CanFocus() const { return Visible() && Enabled(); }

void TCustomForm::FocusControl(TWinControl* Control) {
  bool wasActive = active_;
  SetActiveControl(Control);
  // An active form was already refocused by SetActiveControl.
  if (!wasActive) SetFocus();
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (activeControl_ == Control) return;
  // While loading, any control is accepted unchecked. Otherwise it must be a focusable control
  // inside this form, and not the form itself.
  bool loading = ComponentState().Contains(csLoading);
  if (Control && !loading && (Control == this || GetParentForm(Control) != this || !Control->CanFocus()))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  activeControl_ = Control;
  if (!loading && active_) SetWindowFocus();
}

// The focus goes to the active control's widget, or to the form's own widget. On activation a
// missing active control is replaced by the first tab stop. Qt's remembered focus widget inside
// the target wins if it is still visible and enabled, so an inner child regains the focus.
void TCustomForm::SetWindowFocus(bool activating) {
  if (!bridge_) return;
  QWidget* w = WidgetOf(this);
  // A control hidden or disabled since it had the focus has handed it on.
  if (activating && !activeControl_) activeControl_ = FindNextControl(nullptr, true, true, false);
  if (activeControl_ && activeControl_->HandleAllocated()) w = WidgetOf(activeControl_);
  QWidget* inner = WidgetOf(this)->focusWidget();
  if (activating && inner && inner != w && inner->isVisible() && inner->isEnabled() && w->isAncestorOf(inner))
    w = inner;
  if (QApplication::focusWidget() != w || !w->hasFocus()) w->setFocus(Qt::ActiveWindowFocusReason);
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  // Each call takes a number. A nested call from an exit or enter handler changes focusCount_, and
  // the older call then stops and returns false.
  int count = ++focusCount_;
  activeControl_ = Control != this ? Control : nullptr;
  if (Screen) Screen->SetActive(this, Control);
  // Control must not be null, since its state is read before any check. csFocusing stops re-entry
  // for the same control.
  if (Control->ControlState().Contains(csFocusing)) return false;
  Control->SetControlState(Control->ControlState() + TControlState{csFocusing});
  auto alive = Control->LifeToken();
  TScopeExit unmark([Control, alive] {
    if (*alive) Control->SetControlState(Control->ControlState() - TControlState{csFocusing});
  });
  if (!focusedControl_) focusedControl_ = this;
  if (focusedControl_ != Control) {
    // Leaves upward from the old focus until reaching a container of the new control, sending
    // CM_EXIT at each level. Moving from Edit1 on Panel1 to Edit2 on Panel2 exits Edit1 and
    // Panel1, then enters Panel2 and Edit2.
    while (focusedControl_ && !focusedControl_->ContainsControl(Control)) {
      TWinControl* leaving = focusedControl_;
      focusedControl_ = focusedControl_->Parent();
      {
        // The control that refused to let go keeps the focus.
        TScopeFail refused([&] {
          focusedControl_ = leaving;
          activeControl_ = leaving != this ? leaving : nullptr;
          if (Screen) Screen->SetActive(this, leaving);
          if (WidgetOf(leaving) && !leaving->Focused()) WidgetOf(leaving)->setFocus(Qt::OtherFocusReason);
        });
        // If the exit handler throws, focus stays with the control being left, and the exception
        // goes on.
        leaving->Perform(CM_EXIT, 0, 0);
      }
      if (count != focusCount_) return false;
    }
    // Enters downward one level at a time, from the common container to the control.
    while (focusedControl_ != Control) {
      TWinControl* c = Control;
      while (c->Parent() != focusedControl_) c = c->Parent();
      focusedControl_ = c;
      c->Perform(CM_ENTER, 0, 0);
      if (count != focusCount_) return false;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
  }
  return true;
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  // Called when a control is removed, hidden or disabled. When removing, the focus chain moves to
  // the control's parent, so later exits skip it. An active control inside it is cleared, and an
  // active form moves the focus to its own widget.
  if (ComponentState().Contains(csDestroying)) return;
  if (Removing && focusedControl_ && Control->ContainsControl(focusedControl_))
    focusedControl_ = Control->Parent();
  if (activeControl_ && Control->ContainsControl(activeControl_)) {
    activeControl_ = nullptr;
    if (active_ && !Removing) SetWindowFocus();
  }
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == activeControl_) activeControl_ = nullptr;
  if (AComponent == focusedControl_) focusedControl_ = nullptr;
  // SetMenu also restores the client height, except during destruction.
  if (AComponent == menu_) SetMenu(nullptr);
}

TCanvas* TCustomForm::Canvas() const {
  // Made on first use, even through the const accessor.
  if (!canvas_) {
    auto* self = const_cast<TCustomForm*>(this);
    self->canvas_ = std::make_unique<TControlCanvas>();
    self->canvas_->SetControl(self);
  }
  return canvas_.get();
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::WMPaint(TMessage& Message) {
  // Default painting comes first. OnPaint runs only inside a paint event from the bridge, with the
  // canvas drawing on that painter for the duration.
  DefaultHandler(Message);
  if (!OnPaint || !bridge_ || !BridgePainting(WidgetOf(this))) return;
  QPainter p(WidgetOf(this));
  PrepareClientPainter(p, this);
  TCanvasPainting painting(Canvas(), &p);
  Paint();
}

void TCustomForm::CMActivate(TMessage&) {
  active_ = true;
  // Screen learns the active form before OnActivate; with no active control, the first tab stop is
  // taken.
  if (Screen) Screen->SetActive(this, activeControl_);
  if (!activeControl_) activeControl_ = FindNextControl(nullptr, true, true, false);
  Activate();
  SetWindowFocus(true);
}

void TCustomForm::CMDeactivate(TMessage&) {
  active_ = false;
  Deactivate();
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::CMDialogKey(TMessage& Message) {
  // Only without Alt, since GetKeyState is negative while a key is down. Tab without Ctrl moves
  // among the form's tab stops, and Shift goes backwards.
  if (GetKeyState(VK_MENU) >= 0) {
    switch (Message.CharCode()) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
          Message.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        // Arrows move among the active control's siblings, not just tab stops, right and down
        // going forward. Without Alt, arrows never reach the base class, even when nothing moved.
        if (activeControl_ && activeControl_->Parent()) {
          activeControl_->Parent()->SelectNext(activeControl_,
                                               Message.CharCode() == VK_RIGHT || Message.CharCode() == VK_DOWN, false);
          Message.Result = 1;
        }
        return;
      default: break;
    }
  }
  TWinControl::Dispatch(Message);
}

void TCustomForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGKEY: return CMDialogKey(Message);
    case CM_ACTIVATE: return CMActivate(Message);
    case CM_DEACTIVATE: return CMDeactivate(Message);
    case CM_RELEASE: return CMRelease(Message);
    case WM_CLOSE: return WMClose(Message);
    case WM_PAINT: return WMPaint(Message);
    default: TWinControl::Dispatch(Message);
  }
}

TCustomForm* GetParentForm(const TControl* Control) {
  // Follows parents to the top and returns it if it is a form; a form is its own parent form, and
  // an unparented control gives null.
  if (!Control) return nullptr;
  while (Control->Parent()) Control = Control->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(Control));
}

// ---------------------------------------------------------------- modal loops

namespace {
// Counts every modal scope ever begun and is never decreased, so comparing two readings tells
// whether a modal loop started in between.
unsigned& ModalLoopsStarted() {
  static unsigned started = 0;
  return started;
}

bool CanTakeFocus(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }
}  // namespace

unsigned TModalScope::Started() { return ModalLoopsStarted(); }

// Records the active window and focus to hand back later. Any mouse capture is cancelled, so the
// owning control sees WM_CANCELMODE instead of a release it will never get.
TModalScope::TModalScope() {
  ++ModalLoopsStarted();
  EnsureQtApplication();
  window_ = QApplication::activeWindow();
  focus_ = QApplication::focusWidget();
  if (TControl* cap = GetCaptureControl()) {
    Guarded(cap, [cap] { cap->Perform(WM_CANCELMODE, 0, 0); });
    SetCaptureControl(nullptr);
  }
}

TModalScope::~TModalScope() {
  QWidget* w = window_;
  QWidget* focus = focus_;
  // If the saved window can no longer take focus, the main form's window is used and the saved
  // focus dropped.
  if (!CanTakeFocus(w)) {
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    w = main && main->HandleAllocated() ? WidgetOf(main) : nullptr;
    focus = nullptr;
  }
  if (!CanTakeFocus(w)) return;
  // A modal window still up keeps the activation.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w) return;
  w->activateWindow();
  // The saved focus widget is reused only if it is still focusable and in the same window;
  // otherwise the form chooses its own focus.
  if (CanTakeFocus(focus) && focus->window() == w) {
    if (QApplication::focusWidget() != focus) focus->setFocus(Qt::ActiveWindowFocusReason);
  } else if (auto* form = dynamic_cast<TCustomForm*>(TControlBridge::ControlAt(w))) {
    form->SetWindowFocus(true);
  }
}

// ---------------------------------------------------------------- application

FW_IMPLEMENT_CLASS(TApplication)

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), icon_(std::make_unique<TPicture>()) {
  // Installs itself as the reporter of exceptions and keeps the previous reporter to put back on
  // destruction.
  previousReporter_ = SetExceptionReporter([this](TObject* Sender) { HandleException(Sender); });
}

TApplication::~TApplication() {
  FreeForms();
  SetExceptionReporter(std::move(previousReporter_));
}

void TApplication::FreeForms() {
  // Newest first, as an owner frees; each form hears OnDestroy first.
  std::vector<TCustomForm*> forms;
  // Forms are collected newest first. Every OnDestroy runs before any form is freed, so handlers
  // can still reach the other forms.
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* f = dynamic_cast<TCustomForm*>(Components(i))) forms.push_back(f);
  for (TCustomForm* f : forms) f->RunOnDestroy();
  DestroyComponents();
  mainForm_ = nullptr;
}

void TApplication::Initialize() {
  EnsureQtApplication();
  // Replaces only the console service, so a scripted service installed by a test stays.
  if (dynamic_cast<TConsoleMessageService*>(&MessageService()))
    SetMessageService(std::make_unique<TQtMessageService>());
}

std::string TApplication::Title() const {
  // An explicit title, else Qt's application name, else empty.
  if (!title_.empty()) return title_;
  if (QCoreApplication::instance()) return FromQString(QCoreApplication::applicationName());
  return std::string();
}

HWND TApplication::Handle() const {
  return mainForm_ && mainForm_->HandleAllocated() ? mainForm_->Handle() : 0;
}

TCustomForm* TApplication::CreateForm(TClass InstanceClass, const std::function<void(TCustomForm*)>& SetReference) {
  // The class needs a factory; the new component is owned by the application.
  if (!InstanceClass || !InstanceClass->CreateComponent)
    throw EInvalidOperation("Cannot create a form of class " + (InstanceClass ? InstanceClass->Name : std::string("nil")));
  TComponent* comp = InstanceClass->CreateComponent(this);
  auto* form = dynamic_cast<TCustomForm*>(comp);
  if (!form) {
    delete comp;
    throw EInvalidCast(InstanceClass->Name + " is not a form");
  }
  // The reference is set before AfterConstruction so OnCreate can use it. If AfterConstruction
  // throws, the reference is cleared, the form deleted, and the exception goes on.
  if (SetReference) SetReference(form);
  TScopeFail discard([&] {
    if (SetReference) SetReference(nullptr);
    delete form;
  });
  form->AfterConstruction();
  // The first form created becomes the main form.
  if (!mainForm_) mainForm_ = form;
  return form;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == mainForm_) mainForm_ = nullptr;
}

void TApplication::Run() {
  EnsureQtApplication();
  // Without a main form there is nothing to run, and it returns at once.
  if (!mainForm_) return;
  if (showMainForm_) mainForm_->Show();
  while (!terminated_) HandleMessage();
}

void TApplication::Terminate() {
  terminated_ = true;
  // Also asks Qt's running event loop to quit.
  if (QCoreApplication::instance()) QCoreApplication::instance()->quit();
}

namespace {
void DeleteDeferred() {
  // Objects queued with deleteLater are freed only when EventDepth() is 0, so none is deleted
  // under a handler still running.
  if (EventDepth() == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

void TApplication::ProcessMessages() {
  EnsureQtApplication();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  DeleteDeferred();
}

void TApplication::HandleMessage() {
  EnsureQtApplication();
  // After Terminate it returns at once, so Run and modal loops can end.
  if (terminated_) return;
  // Blocks until at least one event arrives.
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  DeleteDeferred();
}

void TApplication::HandleException(TObject* Sender) {
  // Must be called from inside a catch; without a current exception it does nothing.
  std::exception_ptr p = std::current_exception();
  if (!p) return;
  try {
    // EAbort is silent. Standard exceptions are wrapped with their text, anything else as "Unknown
    // exception". OnException replaces the default box.
    std::rethrow_exception(p);
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    if (OnException) OnException(Sender, e);
    else ShowException(e);
  } catch (const std::exception& e) {
    Exception wrapped(e.what());
    if (OnException) OnException(Sender, wrapped);
    else ShowException(wrapped);
  } catch (...) {
    Exception wrapped("Unknown exception");
    if (OnException) OnException(Sender, wrapped);
    else ShowException(wrapped);
  }
}

void TApplication::ShowException(const Exception& E) {
  std::string msg = E.Message();
  // "File not found" gets a period; "Done." and "Done!" stay as they are, since their last byte is
  // not above '.'.
  if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
  MessageBox(msg, Title(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, unsigned Flags) {
  return ShowMessageBox(Text, Caption, Flags);
}

bool TApplication::HelpCommand(unsigned Command, std::intptr_t Data) {
  bool callHelp = true;
  bool result = false;
  // OnHelp may handle the command and clear callHelp, in which case its result is returned.
  if (OnHelp) result = OnHelp(Command, Data, callHelp);
  if (!callHelp) return result;
  std::string file = helpFile_;
  // The active form's help file is preferred over the application's; with neither, OnHelp's result
  // (false by default) is returned.
  if (Screen && Screen->ActiveForm() && !Screen->ActiveForm()->HelpFile().empty())
    file = Screen->ActiveForm()->HelpFile();
  if (file.empty()) return result;
  return WinHelp(Handle(), file, Command, static_cast<std::uintptr_t>(Data));
}

bool TApplication::HelpContext(std::intptr_t Context) { return HelpCommand(HELP_CONTEXT, Context); }

// ---------------------------------------------------------------- screen

FW_IMPLEMENT_CLASS(TScreen)

namespace {

// FW_SCREEN: "WIDTHxHEIGHT" or "WIDTHxHEIGHT@PPI".
struct ScreenSetting {
  // Zero means "not set": the real screen and 96 PPI are used.
  int Width = 0, Height = 0, Ppi = 0;
};

ScreenSetting ReadScreenSetting() {
  ScreenSetting s;
  const char* env = std::getenv("FW_SCREEN");
  if (!env || !*env) return s;
  int w = 0, h = 0, p = 0;
  // "800x600" sets the size only; "800x600@120" also sets 120 PPI. A PPI below 36, or a size that
  // is not positive, is ignored.
  int n = std::sscanf(env, "%dx%d@%d", &w, &h, &p);
  if (n >= 2 && w > 0 && h > 0) {
    s.Width = w;
    s.Height = h;
  }
  if (n == 3 && p >= 36) s.Ppi = p;
  return s;
}

}  // namespace

// Without FW_SCREEN the size follows the real display; the PPI is passed on to
// SetScreenPixelsPerInch.
TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  ScreenSetting s = ReadScreenSetting();
  width_ = s.Width;
  height_ = s.Height;
  pixelsPerInch_ = s.Ppi > 0 ? s.Ppi : 96;
  SetScreenPixelsPerInch(pixelsPerInch_);
}

TScreen::~TScreen() = default;

void TScreen::SetPixelsPerInch(int v) {
  // Values below 36 are ignored.
  if (v < 36) return;
  pixelsPerInch_ = v;
  SetScreenPixelsPerInch(v);
}

namespace {
// The screen of a desktop; none without a GUI application or on a platform without a display.
QScreen* DesktopScreen() {
  // Without a GUI application, or on offscreen and minimal platforms, there is no display, and
  // sizes fall back to 1024x768.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return nullptr;
  return QGuiApplication::primaryScreen();
}

QSize RealScreenSize() {
  QScreen* s = DesktopScreen();
  return s ? s->geometry().size() : QSize(1024, 768);
}
}  // namespace

// Only SPI_GETWORKAREA is answered. The work area is the whole screen, unless the screen matches
// the real display, in which case panels are taken off.
bool SystemParametersInfo(unsigned Action, unsigned, void* Param, unsigned) {
  if (Action != SPI_GETWORKAREA || !Param) return false;
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  TRect area = Rect(0, 0, w, h);
  // The desktop's panels count only on the real screen, not on a test's fixed one.
  QScreen* s = DesktopScreen();
  if (s && s->geometry().size() == QSize(w, h)) area = FromQRect(s->availableGeometry());
  *static_cast<TRect*>(Param) = area;
  return true;
}

// A width or height of 0 follows the real display.
int TScreen::Width() const { return width_ > 0 ? width_ : RealScreenSize().width(); }

int TScreen::Height() const { return height_ > 0 ? height_ : RealScreenSize().height(); }

void TScreen::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void TScreen::SetCursor(TCursor v) {
  if (v == cursor_) return;
  // This code keeps at most one Qt override cursor: it is pushed for the first cursor other than
  // crDefault, changed in place after that, and popped on return to crDefault. Without a GUI
  // application the cursor is only recorded.
  bool hadOverride = cursor_ != crDefault;
  cursor_ = v;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (v == crDefault) {
    if (hadOverride) QGuiApplication::restoreOverrideCursor();
  } else if (hadOverride) {
    QGuiApplication::changeOverrideCursor(CursorOf(v));
  } else {
    QGuiApplication::setOverrideCursor(CursorOf(v));
  }
}

THourGlassScope::THourGlassScope() {
  // Only the outermost scope sets the hourglass; nested scopes find it set and do nothing.
  if (!Screen || Screen->Cursor() == crHourGlass) return;
  outermost_ = true;
  Screen->SetCursor(crHourGlass);
}

THourGlassScope::~THourGlassScope() {
  // The outermost scope restores crDefault rather than the cursor it found.
  if (outermost_ && Screen) Screen->SetCursor(crDefault);
}

TCustomForm* TScreen::Forms(int index) const {
  // A bad index raises EListError.
  if (index < 0 || index >= FormCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return forms_[static_cast<std::size_t>(index)];
}

void TScreen::AddForm(TCustomForm* f) { forms_.push_back(f); }

void TScreen::RemoveForm(TCustomForm* f) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
  // Losing the active form clears the active control too and tells listeners.
  if (activeForm_ == f) {
    activeForm_ = nullptr;
    activeControl_ = nullptr;
    if (OnActiveFormChange) OnActiveFormChange(this);
  }
}

void TScreen::SetActive(TCustomForm* form, TWinControl* control) {
  // Both fields are updated before either event fires; each event fires only if its part changed.
  bool formChanged = form != activeForm_;
  bool controlChanged = control != activeControl_;
  activeForm_ = form;
  activeControl_ = control;
  if (formChanged && OnActiveFormChange) OnActiveFormChange(this);
  if (controlChanged && OnActiveControlChange) OnActiveControlChange(this);
}

}  // namespace fw
