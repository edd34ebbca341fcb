// Applying form descriptions to components: typed property reading, binding fields and handlers
// by name, and the errors that name what went wrong.
#include "Encoding.h"
#include "FormReader.h"
#include "FormText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A component with one property of each kind the reader types.
class TThing : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TThing"; }

    // Makes one typed reader call per known name and passes anything else to
    // TComponent::ReadProperty, which rejects an unknown name such as Colour with "unknown
    // property". A value of the wrong kind makes the typed call throw, e.g. Size = 'big' gives
    // "expected an integer".
    void ReadProperty(const TFormProperty& prop, TFormReader& reader) override {
        const std::string& n = prop.Name;
        if (n == "Size")
            Size = reader.Integer(prop);
        else if (n == "Flag")
            Flag = reader.Boolean(prop);
        else if (n == "Text")
            Text = reader.String(prop);
        else if (n == "Mode")
            Mode = reader.Enum(prop, {{"mdOne", 1}, {"mdTwo", 2}});
        else if (n == "Tags")
            Tags = reader.Set(prop);
        else if (n == "Data")
            Data = reader.Binary(prop);
        else if (n == "Items")
            Items = reader.List(prop).size();
        else if (n == "OnPoke")
            OnPoke = reader.Method(prop);
        else if (n == "OnKey")
            OnKey = reader.KeyPressMethod(prop);
        else
            TComponent::ReadProperty(prop, reader);
    }
    // AppliesPropertiesAndBindsByName checks this flag after Load to see that the reader called
    // Loaded.
    void Loaded() override { IsLoaded = true; }

    int Size = 0;
    bool Flag = false;
    AnsiString Text;
    int Mode = 0;
    std::vector<std::string> Tags;
    std::string Data;
    std::size_t Items = 0;
    TNotifyEvent OnPoke;
    TKeyPressEvent OnKey;
    bool IsLoaded = false;
};

// A plain component, which may hold parts.
class TBox : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TBox"; }
};

// Stands in for a control: it must be nested in a TBox.
class TPart : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TPart"; }
    // The reader passes the enclosing component to SetParentComponent. Returning false for
    // anything but a TBox leads to "must lie on a windowed control".
    bool HasParent() const override { return true; }
    bool SetParentComponent(TComponent* parent) override {
        Parent = dynamic_cast<TBox*>(parent);
        return Parent != nullptr;
    }
    TBox* Parent = nullptr;
};

class TTestForm : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TTestForm"; }

    TThing* Thing1 = nullptr;
    TBox* Box1 = nullptr;
    TPart* Part1 = nullptr;
    int Pokes = 0;
    void Poke(TObject*) { ++Pokes; }
    void Key(TObject*, wchar_t& key) { key = L'!'; }

    // The reader binds fields and handlers through this table. Every field must get a component of
    // the same name ("field left empty"). A handler is looked up by its method's signature, so
    // OnKey = Poke is refused.
    static const TPublished& Published() {
        static const TPublished published = TPublished("TTestForm")
                                                .Field("Thing1", &TTestForm::Thing1)
                                                .Field("Box1", &TTestForm::Box1)
                                                .Field("Part1", &TTestForm::Part1)
                                                .Method("Poke", &TTestForm::Poke)
                                                .Method("Key", &TTestForm::Key);
        return published;
    }
};

// The factory registered for each class name; the reader passes the owner, and the test shows the
// form ends up owning Part1.
template <class T> TComponent* Make(TComponent* owner) {
    return new T(owner);
}

class FormReader : public ::testing::Test {
protected:
    // Runs once before the suite's tests; TGadget is never registered, which the "unknown class"
    // case relies on.
    static void SetUpTestSuite() {
        RegisterComponentClass("TThing", Make<TThing>);
        RegisterComponentClass("TBox", Make<TBox>);
        RegisterComponentClass("TPart", Make<TPart>);
    }

    // Text, then the binary stream and back, so that offsets are those of a real stream.
    static TFormObject Describe(const std::string& text) {
        const std::vector<std::uint8_t> stream = WriteFormStream(ParseFormText(text, "test.dfm"));
        return ReadFormStream(stream.data(), stream.size());
    }

    // The reader is built for the fixture's form with TTestForm's table and lives only for this
    // Load.
    void Load(const TFormObject& root) { TFormReader(form, TTestForm::Published()).Load(root); }
    void Load(const std::string& text) { Load(Describe(text)); }

    TTestForm form{nullptr};
};

// Fields for Box1 and Part1 that every description must fill.
const char* const Rest = "  object Box1: TBox\n"
                         "    object Part1: TPart\n"
                         "    end\n"
                         "  end\n"
                         "end\n";

// Property lines must be indented and end in a newline. Rest supplies the Box1 and Part1
// components whose fields must also be filled.
std::string WithThing(const std::string& properties, const std::string& thingClass = "TThing") {
    return "object TestForm: TTestForm\n  object Thing1: " + thingClass + "\n" + properties +
           "  end\n" + Rest;
}

TEST_F(FormReader, AppliesPropertiesAndBindsByName) {
    // #12354 makes Text a wide string, which String converts into the code page.
    Load(WithThing("    Size = -7\n    Flag = True\n    Text = 'caf'#233#12354\n    Mode = mdTwo\n"
                   "    Tags = [a, b]\n    Data = {0A0B}\n    Items = (1 'x')\n"
                   "    OnPoke = Poke\n    OnKey = Key\n"));
    ASSERT_NE(form.Thing1, nullptr);
    const TThing& t = *form.Thing1;
    EXPECT_EQ(form.Name, "TestForm");
    EXPECT_EQ(t.Name, "Thing1");
    EXPECT_EQ(t.Size, -7);
    EXPECT_TRUE(t.Flag);
    EXPECT_EQ(AnsiToWide(t.Text), L"caf\u00e9\u3042"); // stored as UTF-16, read in the code page
    EXPECT_EQ(t.Mode, 2);
    EXPECT_EQ(t.Tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(t.Data, "\x0A\x0B");
    EXPECT_EQ(t.Items, 2u);
    ASSERT_TRUE(t.OnPoke);
    t.OnPoke(nullptr);
    EXPECT_EQ(form.Pokes, 1);
    wchar_t key = L'a';
    t.OnKey(nullptr, key);
    EXPECT_EQ(key, L'!');
    EXPECT_TRUE(t.IsLoaded);
    ASSERT_NE(form.Part1, nullptr);
    // Part1 was nested in Box1, so SetParentComponent received Box1.
    EXPECT_EQ(form.Part1->Parent, form.Box1);
    EXPECT_EQ(form.Part1->Owner(), &form); // the form owns every component
}

TEST_F(FormReader, NilHandlerBindsNothing) {
    Load(WithThing("    OnPoke = nil\n"));
    // nil leaves the handler empty rather than looking up a method.
    EXPECT_FALSE(form.Thing1->OnPoke);
}

TEST_F(FormReader, ErrorsNameTheComponentThePropertyAndThePlace) {
    const std::string text = WithThing("    Size = 'big'\n");
    // A second Describe of the same text gives the same stream, so this offset is the one the
    // error must report.
    const std::size_t offset = Describe(text).Children.at(0).Properties.at(0).Offset;
    try {
        Load(text);
        FAIL() << "loaded";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message,
                  "Form description TTestForm: Thing1 (TThing), property Size at offset " +
                      std::to_string(offset) + ": expected an integer");
    }
}

TEST_F(FormReader, ReadsUtf8StringsIntoTheCodePage) {
    TFormObject root = Describe(WithThing("    Text = 'x'\n"));
    TFormValue& value = root.Children.at(0).Properties.at(0).Value;
    // Rewrites the value as a vaUTF8String holding "café" in UTF-8 bytes, so String's UTF-8 path
    // is used.
    value.Type = TValueType::vaUTF8String;
    value.Bytes = "caf\xC3\xA9";
    Load(root);
    EXPECT_EQ(AnsiToWide(form.Thing1->Text), L"caf\u00e9");
}

// A child of the root starts at offset 24: after the signature, the root's class and name as
// short strings, and its empty property list; Box1's child at 35.
TEST_F(FormReader, RefusesWhatTheDescriptionCannotMean) {
    const struct {
        const char* name;
        std::string text;
        const char* message; // part of the error's text
    } cases[] = {
        {"unknown property", WithThing("    Colour = 1\n"), ": unknown property"},
        {"integer as text", WithThing("    Size = 'big'\n"), ": expected an integer"},
        {"integer out of range", WithThing("    Size = 4294967296\n"), ": integer out of range"},
        {"boolean as number", WithThing("    Flag = 1\n"), ": expected True or False"},
        {"string as number", WithThing("    Text = 5\n"), ": expected a string"},
        {"enum not listed", WithThing("    Mode = mdNine\n"), ": unknown value 'mdNine'"},
        {"enum as text", WithThing("    Mode = 'mdOne'\n"), ": expected an identifier"},
        {"set as identifier", WithThing("    Tags = a\n"), ": expected a set"},
        {"binary as text", WithThing("    Data = 'x'\n"), ": expected binary data"},
        {"list as number", WithThing("    Items = 3\n"), ": expected a list"},
        {"handler not published", WithThing("    OnPoke = Missing\n"),
         ": no published method 'Missing' in TTestForm"},
        {"key handler not published", WithThing("    OnKey = Poke\n"),
         ": no published key handler 'Poke' in TTestForm"},
        {"other form class", "object TestForm: TOtherForm\nend\n", "describes class TOtherForm"},
        {"unnamed component", "object TestForm: TTestForm\n  object TThing\n  end\nend\n",
         "component '' at offset 24 has no name"},
        {"no field", "object TestForm: TTestForm\n  object Thing2: TThing\n  end\nend\n",
         "component Thing2 at offset 24 has no field in TTestForm"},
        {"unknown class", WithThing("", "TGadget"),
         "unknown class TGadget of component Thing1 at offset 24"},
        {"field of another class", WithThing("", "TBox"),
         "component Thing1 is a TBox, which its field in TTestForm cannot hold"},
        {"plain component nested",
         "object TestForm: TTestForm\n  object Box1: TBox\n    object Thing1: TThing\n    end\n"
         "  end\nend\n",
         "component Thing1 at offset 35 must belong to the form itself"},
        {"part outside a box", "object TestForm: TTestForm\n  object Part1: TPart\n  end\nend\n",
         "control Part1 at offset 24 must lie on a windowed control"},
        {"field left empty", "object TestForm: TTestForm\n  object Thing1: TThing\n  end\nend\n",
         "no component for field Box1"},
    };
    for (const auto& c : cases) {
        // A fresh form per case keeps components from an earlier partial load out of the next
        // case.
        TTestForm fresh(nullptr);
        try {
            TFormReader(fresh, TTestForm::Published()).Load(Describe(c.text));
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const EReadError& e) {
            const std::string& m = e.Message;
            // rfind with position 0 only matches at the start, so this checks the message prefix.
            EXPECT_EQ(m.rfind("Form description TTestForm: ", 0), 0u) << c.name << ": " << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << c.name << ": " << m;
        }
    }
}

// The text parser refuses a name given twice, so the tree is made by hand.
TEST_F(FormReader, RefusesANameGivenTwice) {
    TFormObject root = Describe(WithThing(""));
    // The copy repeats Thing1's name and offset, and the error must report the first one's offset.
    root.Children.push_back(root.Children.at(0));
    try {
        Load(root);
        FAIL() << "loaded";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message.find("component 'Thing1' at offset " +
                                 std::to_string(root.Children.at(0).Offset) + " is named twice"),
                  std::string::npos)
            << e.Message;
    }
}

} // namespace
