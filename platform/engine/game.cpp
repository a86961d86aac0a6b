// The game object's construction and the object kinds. The other mechanisms have files of
// their own: instance_store, rooms, frame_loop, game_draw, game_system, sound, scripts.
#include "game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace gd {

namespace {

// A variable that is set but empty counts as unset. With neither variable usable, the settings go
// to the working directory.
std::string defaultConfigDir() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/gloamdeep";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/gloamdeep";
    return ".";
}
}  // namespace

// ---- kinds -------------------------------------------------------------------

bool Kind::isA(const Kind& other) const {
    // A kind counts as its own relative. Kinds are compared by address along the parent pointers,
    // which linkKinds() fills.
    for (const Kind* k = this; k; k = k->parent)
        if (k == &other) return true;
    return false;
}

// The nearest declaration wins, so a kind can redeclare a field of its ancestor.
const FieldDef* Kind::field(std::string_view n) const {
    for (const Kind* k = this; k; k = k->parent)
        for (const FieldDef& f : k->fields)
            if (f.name == n) return &f;
    return nullptr;
}

bool Kind::takesFreeFields() const {
    for (const Kind* k = this; k; k = k->parent)
        if (k->freeFields) return true;
    return false;
}

// Own fields first, then each ancestor's. A redeclared name is listed twice, the nearest first.
std::vector<const FieldDef*> Kind::allFields() const {
    std::vector<const FieldDef*> out;
    for (const Kind* k = this; k; k = k->parent)
        for (const FieldDef& f : k->fields) out.push_back(&f);
    return out;
}

Game::Game(GameConfig cfg, Backend* backend) : cfg_(std::move(cfg)), backend_(backend) {
    // The folders are settled first because the tables and settings are read from them, and the
    // fonts need the loaded table.
    if (cfg_.dataDir.empty()) cfg_.dataDir = defaultDataDir();
    if (cfg_.configDir.empty()) cfg_.configDir = defaultConfigDir();
    assets_.load(cfg_.dataDir);
    fonts_.load(assets_.fonts);
    settings_.open(cfg_.configDir + "/settings.ini");
    draw_.overlayW = cfg_.screenW;
    draw_.overlayH = cfg_.screenH;
    uint64_t seed = cfg_.fixedSeed ? cfg_.seed
                                   : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    rng_.seed(seed);
    // Text drawn before any setFont() uses the first font of the table.
    if (!assets_.fonts.rows().empty()) draw_.font = assets_.fonts.rows().front().number;
}

// Members are destroyed in reverse order of declaration, so without this the scripts and sounds
// would be gone before the instances.
Game::~Game() {
    // Instances may reach the game in their destructors; free them first.
    store_.clear();
}

void Game::registerKind(std::unique_ptr<Kind> k, int number) {
    if (kindByName_.count(k->name)) throw std::runtime_error("object kind registered twice: " + k->name);
    // A number given by the caller wins, then the one in the objects table. Otherwise the counter
    // moves past numbers in use or reserved by the table: with 2000 and 2001 taken, the kind gets
    // 2002.
    if (number < 0) number = assets_.objects.number(k->name);
    if (number < 0) {
        while (kindByNumber_.count(nextKindNumber_) || assets_.objects.byNumber(nextKindNumber_)) ++nextKindNumber_;
        number = nextKindNumber_++;
    }
    if (kindByNumber_.count(number))
        throw std::runtime_error("object number " + std::to_string(number) + " taken twice: " + k->name);
    k->number = number;
    // The slot is the kind's index in kinds_, so it is read before the push, and the store gets
    // one slot per kind to stay in step.
    k->slot = static_cast<int>(kinds_.size());
    store_.addKindSlot();
    kindByName_[k->name] = k.get();
    kindByNumber_[number] = k.get();
    if (k->type != typeid(void)) kindByType_.try_emplace(k->type, k.get());
    kinds_.push_back(std::move(k));
    // Parents are resolved at the next lookup, so a child may be registered before its parent.
    kindsLinked_ = false;
}

void Game::linkKinds() const {
    if (kindsLinked_) return;
    for (const auto& k : kinds_) {
        k->parent = nullptr;
        k->descendants.clear();
        if (!k->parentName.empty()) {
            auto it = kindByName_.find(k->parentName);
            if (it == kindByName_.end())
                throw std::runtime_error("object kind " + k->name + " has unknown parent " + k->parentName);
            k->parent = it->second;
        }
    }
    // Each kind enters its own list and those of all its ancestors. If C derives from B and B from
    // A, A lists all three and C just itself. This needs a second pass, after every parent is set.
    for (const auto& k : kinds_)
        for (const Kind* a = k.get(); a; a = a->parent) const_cast<Kind*>(a)->descendants.push_back(k.get());
    kindsLinked_ = true;
}

const Kind* Game::lookUpKind(std::string_view name) const {
    linkKinds();
    auto it = kindByName_.find(name);
    if (it == kindByName_.end()) return nullptr;
    // Remembers the address of the text, not a copy; kind() compares the characters again before
    // it trusts the entry. Unknown names are not remembered.
    kindMemo_[memoSlot(name)] = KindMemo{name.data(), name.size(), it->second};
    return it->second;
}

void Game::undeclaredField(const Kind& k, std::string_view name) {
    std::string entry = k.name + "." + std::string(name);
    // One report per kind and field, however often the field is written.
    if (std::find(undeclared_.begin(), undeclared_.end(), entry) != undeclared_.end()) return;
    undeclared_.push_back(entry);
    std::fprintf(stderr, "undeclared field written: %s (the kind %s declares no field %.*s)\n", entry.c_str(),
                 k.name.c_str(), static_cast<int>(name.size()), name.data());
}

const Kind* Game::kindByNumber(int number) const {
    linkKinds();
    auto it = kindByNumber_.find(number);
    return it == kindByNumber_.end() ? nullptr : it->second;
}

}  // namespace gd
