#pragma once
// The game's instances: creation, lookup by id and kind, custom events, the deferred free,
// suspension and the collision queries (the geometry is in collision.cpp). Game forwards
// its own calls here.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "collision.h"
#include "instance.h"
#include "value.h"

namespace gd {

class Game;
class Kind;

class InstanceStore {
public:
    explicit InstanceStore(Game& game) : game_(game) {}
    ~InstanceStore();
    InstanceStore(const InstanceStore&) = delete;
    InstanceStore& operator=(const InstanceStore&) = delete;

    // A new kind was registered: its instances get lists of their own.
    void addKindSlot() { byKind_.emplace_back(); }

    // Creates and runs onCreate at once. May return an instance already destroyed by its create.
    Instance* create(std::string_view kind, double x, double y);
    Instance* createByNumber(int number, double x, double y);
    // An instance with a given id (placed ones keep theirs); still: it sits in its kind's grid.
    Instance* spawn(const Kind& k, double x, double y, int id, bool runCreate, bool still = false);
    int newId() { return nextId_++; }

    Instance* find(int id) const;     // alive and active, else nullptr
    Instance* findAny(int id) const;  // alive, suspended or not
    // Queries by kind include derived kinds and skip gone and suspended instances.
    int count(std::string_view kind) const;
    Instance* first(std::string_view kind) const;
    std::vector<Instance*> all(std::string_view kind) const;  // creation order
    void destroyAll(std::string_view kind);
    int activeCount() const;
    int instanceCount() const;  // alive, suspended included
    const std::vector<std::unique_ptr<Instance>>& list() const { return instances_; }

    // Fields by name, as a placed instance's settings are applied ("text[1]" reaches an array).
    void applySettings(Instance& inst, const std::vector<std::pair<std::string, Value>>& settings);
    // Custom events, synchronously; nothing happens on a gone or suspended instance.
    void perform(Instance* inst, int userEvent);
    void performAll(std::string_view kind, int userEvent);

    // Destroyed instances are freed here, at the end of each phase (never under a handler).
    void markGarbage() { garbage_ = true; }
    void collectGarbage();
    // The game going away: instances are freed while the rest of it still stands.
    void clear() { instances_.clear(); }
    void freeAll();            // a restart: every instance goes, without its destroy handler
    void freeNonPersistent();  // a room change: the non-persistent ones go, likewise
    // Changes whenever an instance is created, freed, suspended or woken.
    long long version() const { return version_; }

    void deactivateRegion(double l, double t, double w, double h, bool inside, const Instance* spare);
    void activateRegion(double l, double t, double w, double h, bool inside);
    void deactivateKind(std::string_view kind);
    void activateKind(std::string_view kind);
    void deactivateInstance(Instance* i);
    void activateInstance(int id);
    void deactivateAllExcept(const std::vector<std::string>& keep, const Instance* spare);
    void activateAll();
    // The alive, suspended instances of a kind and its derived kinds, in creation order; a kind
    // with none suspended costs one test, so a pass that wakes kinds costs what it wakes.
    std::vector<Instance*> suspended(const Kind& k) const;

    Instance* collisionPoint(double x, double y, std::string_view kind, const Instance* notMe) const;
    Instance* collisionRect(double l, double t, double r, double b, std::string_view kind,
                            const Instance* notMe) const;
    Instance* meetingAt(const Instance& self, double x, double y, std::string_view kind) const;

private:
    // The first alive, active instance of a kind or its derived kinds (not notMe, with a mask)
    // that passes test, searching only still instances whose grid cells meet area.
    template <class F> Instance* queryKind(std::string_view kind, const Rect& area, const Instance* notMe, F&& test) const;
    void markGridsUnchecked();
    // Every suspension and wake goes through here, which keeps the kinds' suspended counts.
    void setActive(Instance& i, bool on);

    Game& game_;
    std::vector<std::unique_ptr<Instance>> instances_;
    std::unordered_map<int, Instance*> byId_;
    struct KindInstances {
        std::vector<Instance*> all;     // creation order
        std::vector<Instance*> moving;  // those not in the grid
        int suspended = 0;              // of all, those alive and not active (recounted at collection)
        StillGrid grid;
    };
    mutable std::vector<KindInstances> byKind_;  // by Kind::slot
    std::vector<int> gridSlots_;                 // kinds with still instances
    int nextId_ = 10000000;
    long long nextSeq_ = 0;
    bool garbage_ = false;
    long long version_ = 0;
};

}  // namespace gd
