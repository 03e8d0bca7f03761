#pragma once
// Reading a component's fields from a layout (or any template). Values are JSON values; a
// reference to another element is its path inside the template ("" the template's root,
// "Panel/Title" a descendant, "." the component's own object, "./Label" below it); a sprite is a
// resource path. A path that names nothing is logged with the file and the field, and leaves the
// field as it was, so a broken layout shows up in the log rather than as a crash later.
//
//   void UIShinyButton::Load(const Json& fields, TemplateContext& context) {
//       FieldReader f(fields, context, this);
//       f.ReadRef("ButtonImage", ButtonImage);
//       f.ReadRef("ShineImage", ShineImage);
//   }

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/resources.h"
#include "engine/ui/handlers.h"

namespace engine {

class Sprite;

class FieldReader {
  public:
    FieldReader(const Json& fields, TemplateContext& context, const Component* owner);

    bool Has(const char* key) const;
    const Json* Find(const char* key) const;

    void Read(const char* key, float& out) const;
    void Read(const char* key, int& out) const;
    void Read(const char* key, bool& out) const;
    void Read(const char* key, std::string& out) const;
    void Read(const char* key, Vec2& out) const;
    void Read(const char* key, Vec3& out) const;
    void Read(const char* key, Vec4& out) const;
    /// [r, g, b], [r, g, b, a] (0..1) or "#RRGGBB" / "#RRGGBBAA".
    void Read(const char* key, Color& out) const;

    /// An enum written as one of its names (or as its integer).
    template <class E, size_t N>
    void ReadEnum(const char* key, E& out, const std::pair<const char*, E> (&names)[N]) const {
        const Json* j = Find(key);
        if (!j) return;
        if (j->is_number_integer()) {
            out = static_cast<E>(j->get<int>());
            return;
        }
        if (j->is_string())
            for (const auto& [name, value] : names)
                if (j->get<std::string>() == name) {
                    out = value;
                    return;
                }
        Warn(key, "is not one of the names this field takes");
    }

    /// The object at the path in fields[key]; null (logged) when the path names nothing.
    GameObject* ReadObject(const char* key) const;
    GameObject* Resolve(const std::string& path, const char* key) const;

    template <class T>
    void ReadRef(const char* key, Ref<T>& out) const {
        if (T* t = ReadComponent<T>(key)) out = t;
    }
    template <class T>
    void ReadRef(const char* key, T*& out) const {
        if (T* t = ReadComponent<T>(key)) out = t;
    }
    /// A list of paths.
    template <class T>
    void ReadRefs(const char* key, std::vector<Ref<T>>& out) const {
        const Json* j = Find(key);
        if (!j || !j->is_array()) return;
        out.clear();
        for (const Json& p : *j) {
            T* t = nullptr;
            if (p.is_string())
                if (GameObject* go = Resolve(p.get<std::string>(), key)) t = go->GetComponent<T>();
            if (!t) Warn(key, "lists an element without the component asked for");
            out.emplace_back(t);
        }
    }

    void ReadSprite(const char* key, std::shared_ptr<Sprite>& out) const;
    void ReadTexture(const char* key, std::shared_ptr<Texture>& out) const;

    /// [{"target": path, "handler": name, "arg": value, "component": type}, ...]
    template <class... A>
    void ReadEvent(const char* key, UIEvent<A...>& event) const {
        const Json* j = Find(key);
        if (!j) return;
        if (!j->is_array()) {
            Warn(key, "must be a list of calls");
            return;
        }
        for (const Json& c : *j) {
            PersistentCall call;
            if (ReadCall(key, c, call)) event.AddPersistent(std::move(call));
        }
    }

    const std::string& File() const;
    void Warn(const char* key, const std::string& what) const;

  private:
    template <class T>
    T* ReadComponent(const char* key) const {
        GameObject* go = ReadObject(key);
        if (!go) return nullptr;
        T* t = go->GetComponent<T>();
        if (!t) Warn(key, "names '" + go->Name() + "', which lacks the component this field needs");
        return t;
    }
    bool ReadCall(const char* key, const Json& c, PersistentCall& call) const;

    const Json& fields_;
    TemplateContext& context_;
    const Component* owner_;
};

/// "#RRGGBB" or "#RRGGBBAA" or a few names ("white", "black", "clear"); false when unreadable.
bool ParseColor(std::string_view text, Color& out);

}  // namespace engine
