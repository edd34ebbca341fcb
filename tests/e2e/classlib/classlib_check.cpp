// Checks of the class library that need real windows, run inside Wine by test_classlib.py. Prints
// a line "ok NAME" or "FAIL NAME: what was seen" for each check; the exit code counts failures.
#include "Label.h"
#include "Panel.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

int failures = 0;

void Check(const std::string& name, bool holds, const std::string& seen) {
    if (holds) {
        std::printf("ok %s\n", name.c_str());
    } else {
        std::printf("FAIL %s: %s\n", name.c_str(), seen.c_str());
        ++failures;
    }
}

std::string Size(const TControl& control) {
    return std::to_string(control.Width()) + "x" + std::to_string(control.Height());
}

// A label sizes itself to its text however the text is set, also through its base class.
void LabelFollowsItsText() {
    const AnsiString text = "a text far wider than the first one";
    const struct {
        const char* name;
        std::function<void(TLabel&)> set;
    } setters[] = {
        {"label-set-text", [&](TLabel& l) { l.SetText(text); }},
        {"label-set-caption", [&](TLabel& l) { l.SetCaption(text); }},
        {"control-set-text", [&](TLabel& l) { static_cast<TWinControl&>(l).SetText(text); }},
        {"control-set-caption", [&](TLabel& l) { static_cast<TWinControl&>(l).SetCaption(text); }},
        {"label-set-wide-text", [&](TLabel& l) { l.SetWideText(AnsiToWide(text)); }},
    };
    for (const auto& setter : setters) {
        TPanel host(nullptr);
        auto* expected = new TLabel(&host); // sized when its window is made
        expected->SetParent(&host);
        expected->SetText(text);
        auto* label = new TLabel(&host);
        label->SetParent(&host);
        label->SetText("short");
        host.Handle();
        const std::string before = Size(*label);
        setter.set(*label);
        Check(setter.name,
              label->Width() == expected->Width() && label->Height() == expected->Height() &&
                  label->Width() > 0,
              "before " + before + ", after " + Size(*label) + ", expected " + Size(*expected));
    }
}

} // namespace

int main() {
    LabelFollowsItsText();
    return failures;
}
