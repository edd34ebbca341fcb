/*
 * Keeps every component in its owner's list from construction until destruction, and maps class
 * names to factories so form loading can create objects by name. An owner's list holds its
 * components in creation order.
 */
#include "Component.h"
#include "FormReader.h"

#include <algorithm>
#include <map>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
    if (FOwner)
        FOwner->Insert(this);
}

TComponent::~TComponent() {
    // Each deleted child's destructor calls Remove on this owner, which shrinks the list, so the
    // loop ends once every child is gone, newest first.
    while (!FComponents.empty())
        delete FComponents.back(); // removes itself from the list
    if (FOwner)
        FOwner->Remove(this);
}

void TComponent::Remove(TComponent* c) {
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), c), FComponents.end());
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
    for (TComponent* c : FComponents)
        if (c->Name == name)
            return c;
    return nullptr;
}

void TComponent::ReadProperty(const TFormProperty& prop, TFormReader& reader) {
    if (prop.Name == "Name")
        Name = reader.String(prop);
    else
        reader.Unknown(prop);
}

bool TComponent::SetParentComponent(TComponent* /*parent*/) {
    return false;
}

namespace {
// A function-local static, so registrations made while other files are statically initialised find
// the map already built.
std::map<std::string, TComponentFactory>& Registry() {
    static std::map<std::string, TComponentFactory> registry;
    return registry;
}
} // namespace

void RegisterComponentClass(const char* className, TComponentFactory factory) {
    Registry()[className] = std::move(factory);
}

TComponent* CreateComponentByClassName(const std::string& className, TComponent* owner) {
    auto it = Registry().find(className);
    return it == Registry().end() ? nullptr : it->second(owner);
}
