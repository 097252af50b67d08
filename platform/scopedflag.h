#pragma once
// A flag that is set for the life of a scope and gets its earlier value back
// however the scope is left (return or exception). The handlers use these to
// tell each other what is under way (a load, a scan, a run) while they hand
// control to the event loop in between.

namespace qb {

class TScopedFlag {
public:
    explicit TScopedFlag(bool& flag, bool value = true) : FFlag(flag), FWas(flag) { FFlag = value; }
    ~TScopedFlag() { FFlag = FWas; }
    TScopedFlag(const TScopedFlag&) = delete;
    TScopedFlag& operator=(const TScopedFlag&) = delete;

    bool Was() const { return FWas; }

private:
    bool& FFlag;
    bool FWas;
};

}  // namespace qb
