/*
 * Finds published names by linear search in the TPublished tables and turns a parsed TFormObject
 * tree into live components. Load checks the root's class name and applies the root's properties
 * to the form. It then walks the children depth first, creating, naming, binding and parenting
 * each component before applying its properties. Typed readers such as Integer and String are
 * called back from ReadProperty during Apply; they raise EReadError through Fail, which reads
 * FCurrent to name the component being applied. Loaded runs only after the whole tree and the
 * field check have succeeded.
 */
#include "FormReader.h"
#include "Encoding.h"

#include <cstdint>

namespace {
template <class Binder>
const Binder* FindByName(const std::vector<std::pair<std::string, Binder>>& binders,
                         const std::string& name) {
    // The first pair with that name wins, so a name registered twice keeps its first binder.
    for (const auto& b : binders)
        if (b.first == name)
            return &b.second;
    return nullptr;
}
} // namespace

const TPublished::FieldBinder* TPublished::FindField(const std::string& name) const {
    return FindByName(FFields, name);
}

const TPublished::MethodBinder* TPublished::FindMethod(const std::string& name) const {
    return FindByName(FMethods, name);
}

const TPublished::KeyPressBinder* TPublished::FindKeyPressMethod(const std::string& name) const {
    return FindByName(FKeyPressMethods, name);
}

std::vector<std::string> TPublished::FieldNames() const {
    std::vector<std::string> names;
    for (const auto& f : FFields)
        names.push_back(f.first);
    return names;
}

namespace {
std::string Where(const TComponent* c) {
    // Gives "Name (Class)", or "?" while no component is being applied yet.
    return c ? c->Name + " (" + c->ClassName() + ")" : std::string("?");
}
} // namespace

void TFormReader::Fail(const TFormProperty& p, const std::string& what) const {
    throw EReadError("Form description " + FPublished.ClassName() + ": " + Where(FCurrent) +
                     ", property " + p.Name + " at offset " + std::to_string(p.Offset) + ": " +
                     what);
}

void TFormReader::Unknown(const TFormProperty& p) const {
    Fail(p, "unknown property");
}

int TFormReader::Integer(const TFormProperty& p) const {
    if (!p.Value.IsInteger())
        Fail(p, "expected an integer");
    // The stream holds 64-bit integers; values outside the int32_t range are refused, not
    // narrowed.
    if (p.Value.Int < INT32_MIN || p.Value.Int > INT32_MAX)
        Fail(p, "integer out of range");
    return static_cast<int>(p.Value.Int);
}

bool TFormReader::Boolean(const TFormProperty& p) const {
    if (p.Value.Type == TValueType::vaTrue)
        return true;
    if (p.Value.Type == TValueType::vaFalse)
        return false;
    Fail(p, "expected True or False");
}

AnsiString TFormReader::String(const TFormProperty& p) const {
    switch (p.Value.Type) {
    case TValueType::vaString:
    case TValueType::vaLString:
        return p.Value.Bytes;
    case TValueType::vaWString:
        // Wide text is decoded to wchar_t and then re-encoded in the code page, which replaces
        // characters the code page lacks. UTF-8 text takes the same two steps.
        return WideToAnsi(Utf16ToWide(p.Value.Wide));
    case TValueType::vaUTF8String:
        return WideToAnsi(Utf8ToWide(p.Value.Bytes));
    default:
        Fail(p, "expected a string");
    }
}

std::string TFormReader::Ident(const TFormProperty& p) const {
    if (p.Value.Type != TValueType::vaIdent)
        Fail(p, "expected an identifier");
    return p.Value.Bytes;
}

std::vector<std::string> TFormReader::Set(const TFormProperty& p) const {
    if (p.Value.Type != TValueType::vaSet)
        Fail(p, "expected a set");
    return p.Value.Items;
}

const std::string& TFormReader::Binary(const TFormProperty& p) const {
    if (p.Value.Type != TValueType::vaBinary)
        Fail(p, "expected binary data");
    return p.Value.Bytes;
}

const std::vector<TFormValue>& TFormReader::List(const TFormProperty& p) const {
    if (p.Value.Type != TValueType::vaList)
        Fail(p, "expected a list");
    return p.Value.List;
}

template <class Event, class Binder>
Event TFormReader::Bind(const TFormProperty& p,
                        const Binder* (TPublished::*find)(const std::string&) const,
                        const char* what) const {
    // A nil value clears the handler, because nullptr converts to an empty std::function.
    if (p.Value.Type == TValueType::vaNil)
        return nullptr;
    const std::string name = Ident(p);
    const Binder* binder = (FPublished.*find)(name);
    if (!binder)
        Fail(p,
             std::string("no published ") + what + " '" + name + "' in " + FPublished.ClassName());
    // The binder captures a pointer to FForm, so the returned handler calls that form's member
    // function.
    return (*binder)(FForm);
}

TNotifyEvent TFormReader::Method(const TFormProperty& p) const {
    return Bind<TNotifyEvent>(p, &TPublished::FindMethod, "method");
}

TKeyPressEvent TFormReader::KeyPressMethod(const TFormProperty& p) const {
    return Bind<TKeyPressEvent>(p, &TPublished::FindKeyPressMethod, "key handler");
}

int TFormReader::Enum(const TFormProperty& p,
                      std::initializer_list<std::pair<const char*, int>> names) const {
    const std::string ident = Ident(p);
    // Linear search through the table; the first entry whose name matches gives the value.
    for (const auto& n : names)
        if (ident == n.first)
            return n.second;
    Fail(p, "unknown value '" + ident + "'");
}

void TFormReader::Apply(TComponent& component, const TFormObject& object) {
    // Set before any property is read, so that Fail's messages name this component.
    FCurrent = &component;
    for (const TFormProperty& p : object.Properties)
        component.ReadProperty(p, *this);
}

void TFormReader::LoadChildren(const TFormObject& object, TComponent* parent) {
    const std::string where = "Form description " + FPublished.ClassName() + ": ";
    for (const TFormObject& child : object.Children) {
        const std::string at = " at offset " + std::to_string(child.Offset);
        // Every component is owned by FForm, whatever it is nested in. This lookup therefore finds
        // a duplicate name anywhere in the form, not just among siblings.
        if (child.Name.empty() || FForm.FindComponent(child.Name))
            throw EReadError(where + "component '" + child.Name + "'" + at +
                             (child.Name.empty() ? " has no name" : " is named twice"));
        const TPublished::FieldBinder* binder = FPublished.FindField(child.Name);
        if (!binder)
            throw EReadError(where + "component " + child.Name + at + " has no field in " +
                             FPublished.ClassName());
        // The form owns the component from here on, so if a later check throws, the form still
        // frees it.
        TComponent* component = CreateComponentByClassName(child.ClassName, &FForm);
        if (!component)
            throw EReadError(where + "unknown class " + child.ClassName + " of component " +
                             child.Name + at);
        component->Name = child.Name;
        // The field binder stores the component in the form's member after a dynamic_cast. False
        // means the component's class does not match the field's type.
        if (!(*binder)(FForm, component))
            throw EReadError(where + "component " + child.Name + " is a " + child.ClassName +
                             ", which its field in " + FPublished.ClassName() + " cannot hold");
        // Controls take the enclosing component from the description as their parent, and fail if
        // it cannot hold them. Other components must sit directly under the form.
        if (component->HasParent()) {
            if (!component->SetParentComponent(parent))
                throw EReadError(where + "control " + child.Name + at +
                                 " must lie on a windowed control");
        } else if (parent != &FForm) {
            throw EReadError(where + "component " + child.Name + at +
                             " must belong to the form itself");
        }
        Apply(*component, child);
        // Recorded in creation order, parents before their children, which is the order in which
        // Loaded runs.
        FLoaded.push_back(component);
        LoadChildren(child, component);
    }
}

void TFormReader::Load(const TFormObject& root) {
    const std::string where = "Form description " + FPublished.ClassName() + ": ";
    if (root.ClassName != FPublished.ClassName())
        throw EReadError(where + "describes class " + root.ClassName);
    FForm.Name = root.Name;
    Apply(FForm, root);
    LoadChildren(root, &FForm);
    // Each published field must have received a component. A description that leaves one unset is
    // refused before any Loaded call.
    for (const std::string& field : FPublished.FieldNames())
        if (!FForm.FindComponent(field))
            throw EReadError(where + "no component for field " + field);
    for (TComponent* c : FLoaded)
        c->Loaded();
    // The form is told last, after every component it owns has finished loading.
    FForm.Loaded();
}
