#pragma once
// Object kinds: a number, a name, a parent kind, a factory, and the fields that
// placed-instance settings, the scenario runner and the state dump reach by name.
// Kinds that share a C++ class either descend from the first kind registered with it or
// are registered from data rows (Game::addKindFrom), each carrying the row it came from.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <type_traits>
#include <vector>

#include "instance.h"

namespace gd {

struct FieldDef {
    std::string name;
    bool isArray = false;
    std::function<Value(const Instance&, int index)> get;
    std::function<void(Instance&, const Value&, int index)> set;
};

class Kind {
public:
    int number = -1;
    std::string name;
    std::string parentName;
    const Kind* parent = nullptr;
    int priority = 0;                      // lower runs first within a phase
    bool still = false;                    // its instances never move: collisions find them in a grid
    int slot = -1;                         // its place in the game's per-kind instance lists
    std::vector<std::string> contacts;     // kinds whose overlap calls onCollision
    bool freeFields = false;               // takes fields by name that it does not declare
    std::vector<FieldDef> fields;          // declared here (parents' are searched too)
    std::vector<const Kind*> descendants;  // itself and every kind derived from it
    std::function<std::unique_ptr<Instance>()> factory;
    std::type_index type = typeid(void);
    // The data row the kind was registered from, parsed by its owner (nullptr: none).
    std::shared_ptr<const void> row;
    std::type_index rowType = typeid(void);
    template <class R>
    const R* rowAs() const {
        return rowType == typeid(R) ? static_cast<const R*>(row.get()) : nullptr;
    }

    bool isA(const Kind& other) const;
    const FieldDef* field(std::string_view n) const;  // searches parents
    bool takesFreeFields() const;                      // itself or a parent
    // Every field name declared on this kind and its parents (for the dump).
    std::vector<const FieldDef*> allFields() const;
};

namespace detail {
template <class T, class M>
FieldDef makeField(const char* name, M T::*m) {
    FieldDef f;
    f.name = name;
    f.get = [m](const Instance& i, int) -> Value { return Value(static_cast<const T&>(i).*m); };
    f.set = [m](Instance& i, const Value& v, int) {
        auto& dst = static_cast<T&>(i).*m;
        if constexpr (std::is_same_v<M, std::string>) dst = v.str();
        else if constexpr (std::is_same_v<M, Value>) dst = v;
        else if constexpr (std::is_same_v<M, bool>) dst = v.truthy();
        else dst = static_cast<M>(v.num());
    };
    return f;
}
template <class T, class E>
FieldDef makeArrayField(const char* name, std::vector<E> T::*m) {
    FieldDef f;
    f.name = name;
    f.isArray = true;
    f.get = [m](const Instance& i, int idx) -> Value {
        const auto& vec = static_cast<const T&>(i).*m;
        if (idx < 0) return Value(static_cast<int>(vec.size()));
        return idx < static_cast<int>(vec.size()) ? Value(vec[idx]) : Value(0);
    };
    f.set = [m](Instance& i, const Value& v, int idx) {
        auto& vec = static_cast<T&>(i).*m;
        if (idx < 0 || idx > 100000) return;
        if (idx >= static_cast<int>(vec.size())) vec.resize(idx + 1);
        if constexpr (std::is_same_v<E, std::string>) vec[idx] = v.str();
        else if constexpr (std::is_same_v<E, Value>) vec[idx] = v;
        else vec[idx] = static_cast<E>(v.num());
    };
    return f;
}
}  // namespace detail

template <class T>
class KindBuilder {
public:
    explicit KindBuilder(Kind& k) : k_(k) {}
    // A scalar member: double, int, bool, std::string or Value.
    template <class M>
    KindBuilder& field(const char* name, M T::*m) {
        k_.fields.push_back(detail::makeField<T, M>(name, m));
        return *this;
    }
    // A std::vector member reached as name[i] ("text[0]").
    template <class E>
    KindBuilder& array(const char* name, std::vector<E> T::*m) {
        k_.fields.push_back(detail::makeArrayField<T, E>(name, m));
        return *this;
    }
    KindBuilder& priority(int p) { k_.priority = p; return *this; }
    // Instances of this kind (not of derived kinds) never move once created: walls.
    KindBuilder& still() { k_.still = true; return *this; }
    KindBuilder& contact(const char* kindName) { k_.contacts.emplace_back(kindName); return *this; }
    // Its instances keep any field set by name (in Instance::vars) without a report.
    KindBuilder& freeFields() { k_.freeFields = true; return *this; }
    Kind& kind() { return k_; }

private:
    Kind& k_;
};

}  // namespace gd
