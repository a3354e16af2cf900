// The body state's stored form: its 63 doubles in field order, little-endian.
#include "physics/ERigidBodyState.h"

#include "platform/Bytes.h"

namespace {

// Visits the 63 doubles in the order the fields are declared.
template <class State, class Double>
void ForEachDouble(State& s, auto&& visit) {
    Double* fields[] = {&s.time, &s.mass};
    for (Double* f : fields) visit(*f);
    for (Double& d : s.Ibody) visit(d);
    for (Double& d : s.Ibodyinv) visit(d);
    for (Double& d : s.x) visit(d);
    for (Double& d : s.q) visit(d);
    for (Double& d : s.P) visit(d);
    for (Double& d : s.L) visit(d);
    for (Double& d : s.R) visit(d);
    for (Double& d : s.Iinv) visit(d);
    for (Double& d : s.v) visit(d);
    for (Double& d : s.omega) visit(d);
    for (Double& d : s.force) visit(d);
    for (Double& d : s.torque) visit(d);
}

}   // namespace

void ERigidBodyState::Write(plat::ByteWriter& out) const {
    ForEachDouble<const ERigidBodyState, const double>(*this, [&](const double& d) { out.WriteF64(d); });
}

void ERigidBodyState::Read(plat::ByteReader& in) {
    // Read into a copy first, so a short read leaves the state as it was.
    ERigidBodyState read = *this;
    ForEachDouble<ERigidBodyState, double>(read, [&](double& d) { d = in.ReadF64(); });
    if (in.Ok()) *this = read;
}
