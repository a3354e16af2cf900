// Gauss elimination for the small dense systems of the contact handling, and
// the pivoting solver of simultaneous contact forces (drive one contact at a
// time to zero while keeping the clamped and the not-clamped sets).
#include "physics/ERigidBodySolvers.h"

#include "base/Console.h"

#include <algorithm>
#include <cmath>
#include <utility>

ERigidBodyGauss RigidBodyGauss;
ERigidBodyQP RigidBodyQP;

namespace {

// Largest difference between A(i, j) and A(j, i) still called symmetric.
constexpr double kSymmetryTolerance = 0.01;

// A pivot this small against the largest entry of the matrix is no number to
// divide by: the largest value of a column may be a tiny positive one over a
// large negative one, and the solution would come out plainly wrong.
constexpr double kSingularPivot = 1e-12;

}   // namespace

bool ERigidBodyGauss::Elimination(unsigned n) {
    if (n == 0) return false;
    if (n >= MAX_RIGIDBODYGAUSS_N) {
        Console.Print("ERROR in ERigidBodyGauss::Elimination(): n>=MAX_RIGIDBODYGAUSS_N");
        return false;
    }
    auto at = [&](unsigned r, unsigned k) -> double& { return M[r * n + k]; };
    double largest = 0;
    for (unsigned k = 0; k < n * n; ++k) largest = std::max(largest, std::fabs(M[k]));
    const double tiny = largest * kSingularPivot;

    for (unsigned i = 0; i < n; ++i) {
        // The pivot is the largest value of the column (not magnitude); on
        // equal values the upper row stays.
        unsigned pivot = i;
        for (unsigned r = i + 1; r < n; ++r)
            if (at(r, i) > at(pivot, i)) pivot = r;
        if (pivot != i) {
            for (unsigned k = 0; k < n; ++k) std::swap(at(pivot, k), at(i, k));
            std::swap(b[pivot], b[i]);
        }
        if (std::fabs(at(i, i)) <= tiny) return false;
        for (unsigned r = i + 1; r < n; ++r) {
            const double factor = at(r, i) / at(i, i);
            at(r, i) = 0;
            for (unsigned k = i + 1; k < n; ++k) at(r, k) -= factor * at(i, k);
            b[r] -= factor * b[i];
        }
    }

    for (unsigned i = n; i-- > 0;) {
        if (std::fabs(at(i, i)) <= tiny) return false;
        double sum = b[i];
        for (unsigned k = i + 1; k < n; ++k) sum -= at(i, k) * x[k];
        x[i] = sum / at(i, i);
    }
    return true;
}

bool ERigidBodyQP::ComputeForces(unsigned count, const double* matrix, const double* rhs, bool check) {
    for (double& value : f) value = 0;
    if (!matrix || !rhs) return false;
    n = count;
    A = matrix;
    b = rhs;
    if (n >= MAX_RIGIDBODYGAUSS_N) return false;

    failed = 0;
    for (uint32_t i = 0; i < n; ++i) {
        f[i] = 0;
        a[i] = b[i];
        CL[i] = 0;
        NC[i] = 0;
    }
    if (check && !CheckMatrix()) {
        failed = 1;
        Console.Print("ERROR in ERigidBodyQP::ComputeForces()    Matrix A is NOT PSD");
        return false;
    }

    for (int pass = 0; pass < kMaxPasses; ++pass) {
        int d = -1;
        for (uint32_t i = 0; i < n; ++i)
            if (!CL[i] && !NC[i] && a[i] < 0) {
                d = int(i);
                break;
            }
        if (d < 0) return !failed;
        DriveToZero(d);
        if (failed) return false;
    }
    return false;
}

bool ERigidBodyQP::CheckMatrix() {
    for (uint32_t i = 0; i < n; ++i) {
        if (A[i * n + i] < 0) return false;
        for (uint32_t k = 0; k < n; ++k) {
            const double asymmetry = A[i * n + k] - A[k * n + i];
            if (asymmetry > kSymmetryTolerance || asymmetry < -kSymmetryTolerance) return false;
        }
    }
    return true;
}

void ERigidBodyQP::DriveToZero(int d) {
    for (int stepCount = 0; stepCount < kMaxPasses; ++stepCount) {
        FDirection(d);
        if (failed) return;
        for (uint32_t i = 0; i < n; ++i) {
            double sum = 0;
            for (uint32_t k = 0; k < n; ++k) sum += A[i * n + k] * deltaF[k];
            deltaA[i] = sum;
        }
        MaxStep(d);
        if (failed) return;
        for (uint32_t i = 0; i < n; ++i) {
            f[i] += s * deltaF[i];
            a[i] += s * deltaA[i];
        }
        if (CL[j]) {
            CL[j] = 0;
            NC[j] = 1;
        } else if (NC[j]) {
            NC[j] = 0;
            CL[j] = 1;
        } else {
            CL[j] = 1;   // j is d: it has reached zero acceleration
            return;
        }
    }
}

void ERigidBodyQP::FDirection(int d) {
    for (uint32_t i = 0; i < n; ++i) deltaF[i] = 0;
    deltaF[d] = 1;

    uint32_t members[MAX_RIGIDBODYGAUSS_N];
    uint32_t m = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (CL[i]) members[m++] = i;
    if (m == 0) return;

    // The clamped contacts must keep zero acceleration while d changes.
    for (uint32_t r = 0; r < m; ++r) {
        for (uint32_t c = 0; c < m; ++c) RigidBodyGauss.M[r * m + c] = A[members[r] * n + members[c]];
        RigidBodyGauss.b[r] = -A[members[r] * n + uint32_t(d)];
    }
    if (!RigidBodyGauss.Elimination(m)) {
        failed = 1;
        return;
    }
    for (uint32_t r = 0; r < m; ++r) deltaF[members[r]] = RigidBodyGauss.x[r];
}

void ERigidBodyQP::MaxStep(int d) {
    j = -1;
    s = 0;
    // Later candidates win only by a strictly smaller step.
    auto offer = [&](double step, uint32_t index) {
        if (j < 0 || step < s) {
            s = step;
            j = int32_t(index);
        }
    };
    if (deltaA[d] > 0) {
        s = -a[d] / deltaA[d];
        j = d;
    }
    for (uint32_t i = 0; i < n; ++i)
        if (CL[i] && deltaF[i] < 0) offer(-f[i] / deltaF[i], i);
    for (uint32_t i = 0; i < n; ++i)
        if (NC[i] && deltaA[i] < 0) offer(-a[i] / deltaA[i], i);
    if (j < 0) failed = 1;
}
