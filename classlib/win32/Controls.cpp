/*
 * Implements the control tree and the window behind each control. TControl keeps place, size,
 * alignment, anchors, font, colour and cursor, reads them from a form description, and receives
 * font and colour changes from its parent. TWinControl creates its window lazily in Handle, parent
 * before children, then applies font, text, tab order and layout. StaticWndProc finds the object
 * through the window's user data and hands a TMessage to Dispatch; what Dispatch leaves goes to
 * DefaultHandler, which is either the subclassed system procedure or DefWindowProcW. Notifications
 * a parent receives are passed on to the child that sent them, under the number RM_BASE plus the
 * original.
 */
#include "Controls.h"
#include "FormReader.h"

#include <algorithm>

// While this is null, StaticWndProc catches exceptions and drops them without a report.
void (*ExceptionHandler)(const Exception& e) = nullptr;

HINSTANCE ModuleInstance() {
    return GetModuleHandleW(nullptr);
}

namespace {
// One value for the whole program; ShowCursorShape reads it on every WM_SETCURSOR.
TCursor TheScreenCursor = crDefault;

// Only the hand, I-beam and wait shapes are mapped; any other value, crArrow and crDefault
// included, gives the arrow.
HCURSOR CursorShape(TCursor cursor) {
    const LPCWSTR shape = cursor == crHandPoint   ? reinterpret_cast<LPCWSTR>(IDC_HAND)
                          : cursor == crIBeam     ? reinterpret_cast<LPCWSTR>(IDC_IBEAM)
                          : cursor == crHourGlass ? reinterpret_cast<LPCWSTR>(IDC_WAIT)
                                                  : reinterpret_cast<LPCWSTR>(IDC_ARROW);
    return LoadCursorW(nullptr, shape);
}
} // namespace

TCursor ScreenCursor() {
    return TheScreenCursor;
}

void SetScreenCursor(TCursor cursor) {
    if (cursor == TheScreenCursor)
        return;
    TheScreenCursor = cursor;
    // Show the change now, not at the next move of the mouse: ask the window under the pointer
    // to set its cursor, if it is one of ours.
    POINT p;
    const HWND under = GetCursorPos(&p) ? WindowFromPoint(p) : nullptr;
    // Only a window of the calling thread is asked, so both messages below run at once in this
    // thread's own window procedures.
    if (!under || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId())
        return;
    // WM_SETCURSOR carries a hit-test code in the low word of lParam, and ShowCursorShape acts
    // only on HTCLIENT, so the real hit test is taken first.
    const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

// --- TControl -------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    // On every change the font calls back; TWinControl::FontChanged sends WM_SETFONT again only
    // when metrics is true, but it always repaints.
    FFont.OnChange = [this](bool metrics) { FontChanged(metrics); };
}

void TControl::SetParent(TWinControl* parent) {
    if (FParent == parent)
        return;
    // The control leaves the old parent's list before it joins the new one, so at most one parent
    // lists it.
    if (FParent)
        FParent->RemoveControl(this);
    FParent = parent;
    if (FParent) {
        FParent->InsertControl(this);
        if (FParentFont)
            FFont.Assign(FParent->FFont);
    }
}

// Form loading nests controls through this; only a windowed control can contain others, and any
// other parent is refused with false.
bool TControl::SetParentComponent(TComponent* parent) {
    auto* container = dynamic_cast<TWinControl*>(parent);
    if (!container)
        return false;
    SetParent(container);
    return true;
}

// Only stores the values; the TWinControl override also moves an existing window.
void TControl::SetBounds(int left, int top, int width, int height) {
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
}

void TControl::SetAlign(TAlign align) {
    FAlign = align;
    // With no parent the alignment waits until the parent's next AlignControls.
    if (FParent)
        FParent->AlignControls();
}

void TControl::SetColor(TColor color) {
    FColor = color;
    // An explicit colour ends taking the parent's, so a description that sets ParentColor before
    // Color ends with ParentColor false.
    FParentColor = false;
    ColorChanged();
}

TColor TControl::EffectiveColor() const {
    // Walks up the chain of ParentColor controls to the first one that has its own colour or no
    // parent.
    return FParentColor && FParent ? FParent->EffectiveColor() : FColor;
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TControl::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TControl::ReadProperty(const TFormProperty& prop, TFormReader& reader) {
    const std::string& n = prop.Name;
    // Each coordinate goes through SetBounds with the other three kept, so a windowed control that
    // already has a window moves at once.
    if (n == "Left")
        SetBounds(reader.Integer(prop), FTop, FWidth, FHeight);
    else if (n == "Top")
        SetBounds(FLeft, reader.Integer(prop), FWidth, FHeight);
    else if (n == "Width")
        SetBounds(FLeft, FTop, reader.Integer(prop), FHeight);
    else if (n == "Height")
        SetBounds(FLeft, FTop, FWidth, reader.Integer(prop));
    else if (n == "Align")
        FAlign = static_cast<TAlign>(reader.Enum(prop, {{"alNone", alNone},
                                                        {"alTop", alTop},
                                                        {"alBottom", alBottom},
                                                        {"alLeft", alLeft},
                                                        {"alRight", alRight},
                                                        {"alClient", alClient}}));
    else if (n == "Anchors") {
        // The listed anchors replace the default akLeft|akTop. An empty set leaves none, and
        // [akLeft, akRight] gives 5.
        FAnchors = 0;
        for (const std::string& a : reader.Set(prop)) {
            if (a == "akLeft")
                FAnchors |= akLeft;
            else if (a == "akTop")
                FAnchors |= akTop;
            else if (a == "akRight")
                FAnchors |= akRight;
            else if (a == "akBottom")
                FAnchors |= akBottom;
            else
                reader.Fail(prop, "unknown anchor '" + a + "'");
        }
    } else if (n.compare(0, 5, "Font.") == 0) {
        // Setting any part of the font makes it the control's own.
        FParentFont = false;
        // The prefix is stripped, so "Font.Height" reaches the font as "Height".
        FFont.ReadProperty(n.substr(5), prop, reader);
    } else if (n == "ParentFont") {
        FParentFont = reader.Boolean(prop);
        // If there is no parent yet, SetParent copies the parent's font later, as long as the flag
        // is still set.
        if (FParentFont && FParent)
            FFont.Assign(FParent->FFont);
    } else if (n == "Color") {
        SetColor(ReadColor(prop, reader));
    } else if (n == "ParentColor") {
        FParentColor = reader.Boolean(prop);
    } else if (n == "Cursor") {
        FCursor = static_cast<TCursor>(reader.Enum(prop, {{"crDefault", crDefault},
                                                          {"crArrow", crArrow},
                                                          {"crIBeam", crIBeam},
                                                          {"crHandPoint", crHandPoint}}));
    } else if (n == "TabOrder") {
        // The default of -1 leaves the control out of ApplyTabOrder. Any value of zero or more
        // puts it among the ordered tab stops.
        FTabOrder = reader.Integer(prop);
    } else if (n == "OnClick") {
        OnClick = reader.Method(prop);
    } else if (n == "OnMouseEnter") {
        OnMouseEnter = reader.Method(prop);
    } else if (n == "OnMouseLeave") {
        OnMouseLeave = reader.Method(prop);
    } else {
        // Names this level does not know go to TComponent.
        TComponent::ReadProperty(prop, reader);
    }
}

// --- TWinControl ----------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// Clearing each child's parent pointer keeps their own destruction from calling RemoveControl on
// this object. By now the derived parts are destroyed, so the messages DestroyWindow sends reach
// TWinControl::Dispatch, not an override.
TWinControl::~TWinControl() {
    // Children that the form owns may outlive this window object for a moment: unhook them.
    for (TControl* c : FControls)
        c->FParent = nullptr;
    if (FParent)
        FParent->RemoveControl(this);
    if (FHandle)
        DestroyWindow(FHandle);
    if (FBrush)
        DeleteObject(FBrush);
}

void TWinControl::InsertControl(TControl* control) {
    FControls.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
    // Removes every occurrence of the control. A control that is not in the list changes nothing.
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
}

// The window procedure is checked first, so the user data of a window that is not ours is never
// read as a pointer.
TWinControl* TWinControl::FromHandle(HWND hwnd) {
    // Only windows whose procedure is ours carry an object pointer in their user data.
    if (!hwnd || GetWindowLongPtrW(hwnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(StaticWndProc))
        return nullptr;
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

HWND TWinControl::Handle() {
    if (!FHandle)
        CreateHandle();
    return FHandle;
}

// Overrides call this first and then add their class name and styles. WS_VISIBLE makes a child
// show as soon as it is created.
void TWinControl::CreateParams(TCreateParams& params) {
    params.Style = WS_CLIPSIBLINGS | WS_VISIBLE;
    if (FParent)
        params.Style |= WS_CHILD;
    if (FTabStop)
        params.Style |= WS_TABSTOP;
}

void TWinControl::CreateHandle() {
    // Making the parent's window runs its CreateChildHandles, which already creates this window if
    // the parent lists it; hence the check that follows.
    if (FParent && !FParent->FHandle) {
        FParent->Handle(); // makes this window too, among the parent's children
        if (FHandle)
            return;
    }
    TCreateParams params;
    CreateParams(params);
    // A system class is already registered, and a class of our own is registered once per class
    // name.
    if (!params.Stock)
        RegisterWindowClass(params);
    // The order of the steps matters: the children must exist before ApplyTabOrder reorders them
    // and before AlignControls moves them.
    CreateWindowFromParams(params);
    ApplyFontAndText();
    HandleCreated();
    CreateChildHandles();
    ApplyTabOrder();
    AlignControls();
}

void TWinControl::RegisterWindowClass(const TCreateParams& params) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // If the class is found, an earlier control already registered it under this name.
    if (GetClassInfoExW(ModuleInstance(), params.ClassName, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = StaticWndProc;
    wc.hInstance = ModuleInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // LoadIconW gives null when the module has no such icon, and the class then has none.
    wc.hIcon = LoadIconW(ModuleInstance(), L"MAINICON");
    wc.lpszClassName = params.ClassName;
    if (!RegisterClassExW(&wc))
        throw Exception("Cannot register the window class of " + Name);
}

void TWinControl::CreateWindowFromParams(const TCreateParams& params) {
    const HWND parent = FParent ? FParent->FHandle : nullptr;
    // Each parent numbers its child windows from 1000 up; every window it creates takes the next
    // number, so ids do not repeat among siblings.
    const HMENU id =
        FParent ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(FParent->FNextChildId++)) : nullptr;
    // Passing this as the creation parameter lets StaticWndProc attach the object at WM_NCCREATE
    // for classes registered here. The text is set afterwards by ApplyFontAndText.
    const HWND hwnd = CreateWindowExW(params.ExStyle, params.ClassName, L"", params.Style, FLeft,
                                      FTop, FWidth, FHeight, parent, id, ModuleInstance(), this);
    if (!hwnd)
        throw Exception("Cannot create the window of " + Name);
    // A system class handles its creation messages itself, so the object is attached only after
    // creation, and messages sent during CreateWindowExW never reach Dispatch.
    if (params.Stock) {
        // A system class: its procedure stays the default handler, ours goes in front of it.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        FDefProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StaticWndProc)));
    }
    FHandle = hwnd;
}

void TWinControl::ApplyFontAndText() {
    // FALSE means no redraw, because the window has only just been created.
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), FALSE);
    if (FHasWideText)
        SetWindowTextW(FHandle, FWideText.c_str());
    else
        SetWindowTextA(FHandle, FText.c_str());
}

void TWinControl::CreateChildHandles() {
    // Over a copy: creating a window runs handlers, which may change the list.
    for (TControl* c : std::vector<TControl*>(FControls))
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->Handle();
}

// Example: TabOrder values 2, 0 and 1 sort to 0, 1, 2. Each control then goes to the bottom in
// turn, which leaves them last in that order. Controls with TabOrder -1 stay ahead, and
// stable_sort keeps list order when values are equal.
void TWinControl::ApplyTabOrder() {
    // Keyboard order is window order: put the tab stops last, in TabOrder.
    std::vector<TWinControl*> stops;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FTabOrder >= 0)
            stops.push_back(w);
    std::stable_sort(stops.begin(), stops.end(),
                     [](TWinControl* a, TWinControl* b) { return a->FTabOrder < b->FTabOrder; });
    for (TWinControl* w : stops)
        SetWindowPos(w->FHandle, HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
}

AnsiString TWinControl::Text() const {
    // Without a window this is the stored text. With one it is the live text, which the user may
    // have edited; FText is not updated on user edits.
    if (!FHandle)
        return FText;
    const int length = GetWindowTextLengthA(FHandle);
    AnsiString text(static_cast<size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(FHandle, &text[0], length + 1);
    // GetWindowTextA returns the number of characters it copied, without the terminator, and the
    // size is trimmed to that. A failure gives an empty string.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

void TWinControl::SetText(const AnsiString& text) {
    FText = text;
    // Clearing the flag makes ApplyFontAndText and WideText use the 8-bit text.
    FHasWideText = false;
    if (FHandle)
        SetWindowTextA(FHandle, FText.c_str());
    TextChanged();
}

std::wstring TWinControl::WideText() const {
    if (!FHandle)
        return FHasWideText ? FWideText : AnsiToWide(FText);
    const int length = GetWindowTextLengthW(FHandle);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(FHandle, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

void TWinControl::SetWideText(const std::wstring& text) {
    FWideText = text;
    // The 8-bit form is kept as well, so that Text() still has a value before a window exists.
    FText = WideToAnsi(text);
    FHasWideText = true;
    if (FHandle)
        SetWindowTextW(FHandle, FWideText.c_str());
    TextChanged();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // The comparison must come before the base class overwrites the fields, so the window moves
    // only on a real change.
    const bool same = left == FLeft && top == FTop && width == FWidth && height == FHeight;
    TControl::SetBounds(left, top, width, height);
    if (FHandle && !same)
        MoveWindow(FHandle, left, top, width, height, TRUE);
}

int TWinControl::ClientWidth() const {
    RECT r;
    // A client rectangle always starts at 0,0, so right is the width. Without a window the outer
    // width stands in.
    if (FHandle && GetClientRect(FHandle, &r))
        return r.right;
    return FWidth;
}

int TWinControl::ClientHeight() const {
    RECT r;
    if (FHandle && GetClientRect(FHandle, &r))
        return r.bottom;
    return FHeight;
}

// Five passes in a fixed order each cut a strip from rest; inside a pass, list order decides.
// Example: a client area of 400x300 with an alTop control 30 high and an alClient control gives
// (0,0,400,30) and then (0,30,400,270).
void TWinControl::AlignControls() {
    const int width = ClientWidth();
    RECT rest = {0, 0, width, ClientHeight()};
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : FControls) {
            if (c->FAlign != pass)
                continue;
            switch (pass) {
            case alTop:
                c->SetBounds(rest.left, rest.top, rest.right - rest.left, c->FHeight);
                rest.top += c->FHeight;
                break;
            case alBottom:
                rest.bottom -= c->FHeight;
                c->SetBounds(rest.left, rest.bottom, rest.right - rest.left, c->FHeight);
                break;
            case alLeft:
                c->SetBounds(rest.left, rest.top, c->FWidth, rest.bottom - rest.top);
                rest.left += c->FWidth;
                break;
            case alRight:
                rest.right -= c->FWidth;
                c->SetBounds(rest.right, rest.top, c->FWidth, rest.bottom - rest.top);
                break;
            default:
                // When the strips overlap, the client control's size stops at zero instead of
                // going negative.
                c->SetBounds(rest.left, rest.top, std::max(0L, rest.right - rest.left),
                             std::max(0L, rest.bottom - rest.top));
                break;
            }
        }
    }
    // Only unaligned controls anchored right take part. With akLeft as well, the width stretches:
    // a width of 500, margin 20 and left 100 give a width of 380. With akRight alone the control
    // moves: a width of 80 puts it at left 400.
    for (TControl* c : FControls) {
        if (c->FAlign != alNone || !(c->FAnchors & akRight))
            continue;
        if (c->FAnchors & akLeft)
            c->SetBounds(c->FLeft, c->FTop, std::max(0, width - c->FAnchorRightMargin - c->FLeft),
                         c->FHeight);
        else
            c->SetBounds(width - c->FAnchorRightMargin - c->FWidth, c->FTop, c->FWidth, c->FHeight);
    }
}

// The margin is measured once, at load. Example: a parent client width of 400, left 300 and width
// 80 give a margin of 20.
void TWinControl::Loaded() {
    // Right anchors keep the distance to the parent's right edge seen at design size.
    if (FParent && (FAnchors & akRight))
        FAnchorRightMargin = FParent->ClientWidth() - (FLeft + FWidth);
}

void TWinControl::ReadProperty(const TFormProperty& prop, TFormReader& reader) {
    if (prop.Name == "Caption" || prop.Name == "Text") {
        // A UTF-16 value keeps its UTF-16 form, so characters the code page lacks survive to the
        // window.
        if (prop.Value.Type == TValueType::vaWString)
            SetWideText(Utf16ToWide(prop.Value.Wide));
        else
            SetText(reader.String(prop));
    } else if (prop.Name == "TabStop") {
        FTabStop = reader.Boolean(prop);
    } else {
        TControl::ReadProperty(prop, reader);
    }
}

void TWinControl::FontChanged(bool metrics) {
    if (FHandle) {
        if (metrics)
            SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), TRUE);
        InvalidateRect(FHandle, nullptr, TRUE);
    }
    // Each child that takes the parent's font gets a copy of the new one.
    for (TControl* c : FControls)
        if (c->FParentFont)
            c->FFont.Assign(FFont);
}

void TWinControl::ColorChanged() {
    // Dropping the brush makes the next Brush() call build it from the new effective colour.
    // Children that take this colour drop and rebuild theirs in turn.
    if (FBrush) {
        DeleteObject(FBrush);
        FBrush = nullptr;
    }
    if (FHandle)
        InvalidateRect(FHandle, nullptr, TRUE);
    for (TControl* c : FControls)
        if (c->FParentColor)
            c->ColorChanged();
}

HBRUSH TWinControl::Brush() {
    // Made on first need and kept until the colour changes or the control is destroyed, so each
    // paint message does not create a new brush.
    if (!FBrush)
        FBrush = CreateSolidBrush(ColorToRGB(EffectiveColor()));
    return FBrush;
}

bool TWinControl::ReflectToChild(TMessage& msg, HWND child) {
    TWinControl* control = FromHandle(child);
    // A null child, a window that is not ours, or this window itself is not reflected, and the
    // parent's default handling runs.
    if (!control || control == this)
        return false;
    TMessage reflected = {RM_BASE + msg.Msg, msg.WParam, msg.LParam, 0};
    control->Dispatch(reflected);
    // The child's answer, such as a brush for WM_CTLCOLOR*, becomes the parent's reply to the
    // system.
    msg.Result = reflected.Result;
    return true;
}

void TWinControl::Dispatch(TMessage& msg) {
    bool handled = false;
    switch (msg.Msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_DRAWITEM:
        handled = ReflectToChild(msg, NotifyingChild(msg));
        break;
    case RM_CTLCOLOREDIT:
    case RM_CTLCOLORSTATIC:
    case RM_CTLCOLORBTN:
        handled = CtlColor(msg);
        break;
    case WM_ERASEBKGND:
        handled = EraseBackground(msg);
        break;
    case WM_SIZE:
        handled = Resized(msg);
        break;
    // Not marked as handled, so the default handler still sees the move.
    case WM_MOUSEMOVE:
        TrackMouse();
        break;
    case WM_MOUSELEAVE:
        FMouseInside = false;
        MouseLeave();
        break;
    case WM_SETCURSOR:
        handled = ShowCursorShape(msg);
        break;
    default:
        // Reflected notifications that a control does not take end here.
        handled = msg.Msg >= RM_BASE && msg.Msg < RM_BASE + WM_USER;
        break;
    }
    if (!handled)
        DefaultHandler(msg);
}

HWND TWinControl::NotifyingChild(const TMessage& msg) {
    switch (msg.Msg) {
    case WM_NOTIFY:
        return reinterpret_cast<const NMHDR*>(msg.LParam)->hwndFrom;
    case WM_DRAWITEM:
        return reinterpret_cast<const DRAWITEMSTRUCT*>(msg.LParam)->hwndItem;
    default: // WM_COMMAND from a control, WM_CTLCOLOR*: the control's window
        // WM_COMMAND from a menu or an accelerator has an lParam of 0, which gives no child and so
        // no reflection.
        return reinterpret_cast<HWND>(msg.LParam);
    }
}

// Runs in the child, on the reflected message: text and background take the child's own font
// colour and effective colour, and the returned brush paints the rest.
bool TWinControl::CtlColor(TMessage& msg) {
    const HDC dc = reinterpret_cast<HDC>(msg.WParam);
    SetTextColor(dc, ColorToRGB(FFont.Color()));
    SetBkColor(dc, ColorToRGB(EffectiveColor()));
    msg.Result = reinterpret_cast<LRESULT>(Brush());
    return true;
}

bool TWinControl::EraseBackground(TMessage& msg) {
    if (FDefProc)
        return false; // a system control paints its own background
    RECT r;
    GetClientRect(FHandle, &r);
    FillRect(reinterpret_cast<HDC>(msg.WParam), &r, Brush());
    // A result of 1 tells the system that the background is erased.
    msg.Result = 1;
    return true;
}

// The default handler runs first. The bounds are then read back in parent client coordinates, or
// screen coordinates for a top-level window, and stored through TControl::SetBounds so the window
// is not moved again. A minimized window is skipped, because its rectangle then is the icon's.
bool TWinControl::Resized(TMessage& msg) {
    DefaultHandler(msg);
    if (!IsIconic(FHandle)) {
        RECT r;
        GetWindowRect(FHandle, &r);
        MapWindowPoints(HWND_DESKTOP, FParent ? FParent->FHandle : nullptr,
                        reinterpret_cast<POINT*>(&r), 2);
        TControl::SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        AlignControls();
    }
    return true;
}

void TWinControl::TrackMouse() {
    // The first move after entering raises MouseEnter and requests a single WM_MOUSELEAVE, which
    // clears the flag.
    if (FMouseInside)
        return;
    FMouseInside = true;
    TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, FHandle, 0};
    TrackMouseEvent(&tme);
    MouseEnter();
}

bool TWinControl::ShowCursorShape(TMessage& msg) {
    if (LOWORD(msg.LParam) != HTCLIENT)
        return false;
    if (TheScreenCursor != crDefault) {
        SetCursor(CursorShape(TheScreenCursor));
    } else if (FCursor != crDefault && reinterpret_cast<HWND>(msg.WParam) == FHandle) {
        SetCursor(CursorShape(FCursor));
    } else {
        // Returning false lets the default handling set the class cursor.
        return false;
    }
    msg.Result = TRUE;
    return true;
}

void TWinControl::DefaultHandler(TMessage& msg) {
    // A subclassed system window goes back to its original procedure; a window of our own class
    // goes to DefWindowProcW.
    msg.Result = FDefProc ? CallWindowProcW(FDefProc, FHandle, msg.Msg, msg.WParam, msg.LParam)
                          : DefWindowProcW(FHandle, msg.Msg, msg.WParam, msg.LParam);
}

LRESULT CALLBACK TWinControl::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    TWinControl* self;
    // Messages that arrive before WM_NCCREATE, or come from a stock window before it is attached,
    // find no object and go to DefWindowProcW.
    if (msg == WM_NCCREATE) {
        self = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self)
            self->FHandle = hwnd;
    } else {
        self = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(hwnd, msg, wp, lp);

    TMessage message = {msg, wp, lp, 0};
    // C++ exceptions must not unwind through the system's frames: stop them here, as the
    // message loop of a class library does, and report them.
    try {
        self->Dispatch(message);
    } catch (const Exception& e) {
        if (ExceptionHandler)
            ExceptionHandler(e);
    } catch (const std::exception& e) {
        if (ExceptionHandler)
            ExceptionHandler(Exception(e.what()));
    } catch (...) {
        if (ExceptionHandler)
            ExceptionHandler(Exception("Unknown exception"));
    }
    // WM_NCDESTROY is the last message a window gets. The object lets go of the window and
    // restores the original procedure, so a later Handle() call makes a new window.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (self->FDefProc)
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->FDefProc));
        self->FHandle = nullptr;
        self->FDefProc = nullptr;
        self->FMouseInside = false;
    }
    return message.Result;
}
