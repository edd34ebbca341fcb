#include "Unitselect.h"
#include "CommandLine.h"
#include "OutputPipe.h"
#include "Scaling.h"

#include <direct.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

TFormSelect* FormSelect = nullptr;

namespace {
const wchar_t* const GeneratorName = L"keltrop.exe ";
const char* const HomepageURL = "http://www.keltrop.example/";
const char* const VersionQuery = "\\StringFileInfo\\041103A4\\FileVersion";
// What the output box shows of a run: the first bytes, up to the first zero byte.
constexpr size_t OutputLimit = 1023;
} // namespace

const TPublished& TFormSelect::Published() {
    static const TPublished published =
        TPublished("TFormSelect")
            .Field("Memo1", &TFormSelect::Memo1)
            .Field("Panel1", &TFormSelect::Panel1)
            .Field("Image1", &TFormSelect::Image1)
            .Field("Image2", &TFormSelect::Image2)
            .Field("LabelVersion", &TFormSelect::LabelVersion)
            .Field("LabelURL", &TFormSelect::LabelURL)
            .Field("BitBtn1", &TFormSelect::BitBtn1)
            .Field("BitBtn2", &TFormSelect::BitBtn2)
            .Field("EditPath", &TFormSelect::EditPath)
            .Field("OpenDialog1", &TFormSelect::OpenDialog1)
            .Field("Memo2", &TFormSelect::Memo2)
            .Method("LabelURLMouseEnter", &TFormSelect::LabelURLMouseEnter)
            .Method("LabelURLMouseLeave", &TFormSelect::LabelURLMouseLeave)
            .Method("BitBtn2Click", &TFormSelect::BitBtn2Click)
            .Method("BitBtn1Click", &TFormSelect::BitBtn1Click)
            .Method("LabelURLClick", &TFormSelect::LabelURLClick)
            .Method("EditPathKeyPress", &TFormSelect::EditPathKeyPress);
    return published;
}

TFormSelect::TFormSelect(TComponent* Owner)
    : TForm(Owner), Memo1(nullptr), Panel1(nullptr), Image1(nullptr), Image2(nullptr),
      LabelVersion(nullptr), LabelURL(nullptr), BitBtn1(nullptr), BitBtn2(nullptr),
      EditPath(nullptr), OpenDialog1(nullptr), Memo2(nullptr) {
    LoadDescription(Published());

    DragAcceptFiles(Handle(), TRUE);

    Memo1->SetAlign(alClient);

    // The label shows the file version from our own version resource.
    AnsiString version;
    const AnsiString exe = Application->ExeName();
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &unused);
    if (size != 0) {
        std::vector<char> block(size, 0);
        GetFileVersionInfoA(exe.c_str(), 0, size, block.data());
        char* value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(block.data(), VersionQuery, reinterpret_cast<void**>(&value), &length) &&
            value)
            version = AnsiString(value, strnlen(value, length ? length : size));
    }
    LabelVersion->SetCaption("version " + version);
}

void TFormSelect::Dispatch(TMessage& msg) {
    switch (msg.Msg) {
    case WM_DROPFILES:
        WMDropFiles(reinterpret_cast<TWMDropFiles&>(msg));
        break;
    case WM_CLOSE:
        // Closing during a run ends the generator first; the window closes after the run.
        if (FRun)
            FRun->CloseWhenDone();
        else
            TForm::Dispatch(msg);
        break;
    case WM_GETMINMAXINFO:
        WMGetMinMaxInfo(reinterpret_cast<TWMGetMinMaxInfo&>(msg));
        break;
    default:
        TForm::Dispatch(msg);
        break;
    }
}

void TFormSelect::WMDropFiles(TWMDropFiles& Message) {
    // Only the first item counts; its whole path, however long, in UTF-16 so that no character
    // is lost to the code page. A drop during a run is ignored.
    if (!FRun && DragQueryFileW(Message.Drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        const UINT length = DragQueryFileW(Message.Drop, 0, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        path.resize(DragQueryFileW(Message.Drop, 0, &path[0], length + 1));
        EditPath->SetWideText(path);
    }
    DragFinish(Message.Drop);
}

void TFormSelect::WMGetMinMaxInfo(TWMGetMinMaxInfo& Message) {
    // Asked before the controls exist, too; then the system's limits stand.
    Message.Result = 0;
    if (!Panel1 || !Panel1->HandleAllocated() || !Memo1->HandleAllocated())
        return;
    // Wide enough for every control of the panel, a stretching one down to no width at all;
    // high enough for the panel and three lines of output.
    int width = 0;
    for (TControl* c : Panel1->Controls()) {
        const int margin = Panel1->ClientWidth() - (c->Left() + c->Width());
        const bool stretches = (c->Anchors() & (akLeft | akRight)) == (akLeft | akRight);
        width = std::max(width, stretches ? c->Left() + margin : c->Left() + c->Width());
    }
    RECT r = {0, 0, width, Panel1->Height() + Memo1->HeightForLines(3)};
    AdjustWindowRectForDpi(r, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE)),
                           static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE)),
                           PixelsPerInch());
    Message.MinMaxInfo->ptMinTrackSize.x = r.right - r.left;
    Message.MinMaxInfo->ptMinTrackSize.y = r.bottom - r.top;
}

void TFormSelect::EditPathKeyPress(TObject* /*Sender*/, wchar_t& Key) {
    // Enter runs the generator, the same way as a click on "2.Run".
    if (Key == L'\r') {
        Key = 0;
        BitBtn2->Click();
    }
}

void TFormSelect::BitBtn1Click(TObject* /*Sender*/) {
    if (FRun)
        return;
    if (OpenDialog1->Execute())
        EditPath->SetWideText(OpenDialog1->FileName());
}

void TFormSelect::BitBtn2Click(TObject* /*Sender*/) {
    // One run at a time: a click that reaches us while a run waits (a BM_CLICK sent from
    // elsewhere) does nothing.
    if (FRun)
        return;
    TModalRun run(FRun, Handle());

    // The generator lies beside us and starts in our folder.
    _wchdir(ExtractFileDir(Application->WideExeName()).c_str());

    std::wstring command = GeneratorName + QuoteArgument(EditPath->WideText());

    TOutputPipe pipe;
    if (!pipe.Create())
        return;

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    si.wShowWindow = SW_SHOWDEFAULT;
    si.hStdOutput = pipe.WriteEnd();

    AnsiString output;
    PROCESS_INFORMATION pi = {};
    // No console window: it would cover us and take the focus. Suspended until it is in the
    // run's job, so that Esc can end whatever it starts as well.
    if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
        run.Adopt(pi);
        run.WaitForInputIdle(pi.hProcess);
        std::string kept;
        pipe.Drain(pi.hProcess, kept, OutputLimit, [&run] { run.Messages(); });
        run.WaitForEnd(pi.hProcess);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        output = kept.c_str(); // up to the first zero byte
    }
    pipe.Close();

    Memo1->SetText(output);
}

void TFormSelect::LabelURLMouseEnter(TObject* /*Sender*/) {
    LabelURL->Font()->SetColor(clMaroon);
}

void TFormSelect::LabelURLMouseLeave(TObject* /*Sender*/) {
    LabelURL->Font()->SetColor(clBlue);
}

void TFormSelect::LabelURLClick(TObject* /*Sender*/) {
    if (FRun)
        return;
    if (Application->MessageBox(L"ホームページへ移動しますか？", L"確認", MB_OKCANCEL) != IDOK)
        return;
    SHELLEXECUTEINFOA info = {};
    static_assert(sizeof info == 60, "the shell's record as a 32-bit program passes it");
    info.cbSize = sizeof info;
    info.lpFile = HomepageURL;
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExA(&info);
}
