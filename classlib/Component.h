// Components: ownership, names, the class registry that form descriptions create objects from.
// Portable: the form reader and its unit tests use it on every platform.
#pragma once

#include "FormStream.h"
#include "SysUtils.h"

#include <functional>
#include <string>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
// A character typed into a control; setting Key to 0 keeps it from the control.
using TKeyPressEvent = std::function<void(TObject* Sender, wchar_t& Key)>;

class TFormReader;

// Owns its components and frees them, last created first, when it goes.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::vector<TComponent*>& Components() const { return FComponents; }
    // The component of that name among those this one owns directly, or nullptr.
    TComponent* FindComponent(const AnsiString& name) const;

    AnsiString Name;

    // Applies one property of a form description. Each class handles its own names and hands the
    // rest to its base; TComponent rejects what nobody knew.
    virtual void ReadProperty(const TFormProperty& prop, TFormReader& reader);
    // Called once the whole description has been applied.
    virtual void Loaded() {}
    // Name of the class as form descriptions spell it.
    virtual const char* ClassName() const = 0;

    // Whether the component a description nests this one in becomes its parent (controls), or
    // the component must sit at the top of the form (everything else).
    virtual bool HasParent() const { return false; }
    // Takes parent as the parent; false when it cannot hold this component.
    virtual bool SetParentComponent(TComponent* parent);

private:
    void Insert(TComponent* c) { FComponents.push_back(c); }
    void Remove(TComponent* c);

    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
};

using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

// Form descriptions name classes; this registry makes objects from those names.
void RegisterComponentClass(const char* className, TComponentFactory factory);
TComponent* CreateComponentByClassName(const std::string& className, TComponent* owner);
