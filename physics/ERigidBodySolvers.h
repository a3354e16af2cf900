// The numerical solvers of the contact handling: Gauss elimination for small
// dense systems, and the pivoting solver of the linear complementarity problem
// of simultaneous contacts (find f >= 0 with a = A f + b >= 0 and f_i a_i = 0).
// Both are fixed scratch areas, one solve at a time.
#pragma once
#include <cstdint>

constexpr unsigned MAX_RIGIDBODYGAUSS_N = 100;

class ERigidBodyGauss {
public:
    // Solves the packed n x n system in M (row stride n) for b into x; M and b
    // are left in triangular form. Only n < MAX_RIGIDBODYGAUSS_N is solved.
    bool Elimination(unsigned n);

    double M[MAX_RIGIDBODYGAUSS_N * MAX_RIGIDBODYGAUSS_N] = {};
    double b[MAX_RIGIDBODYGAUSS_N] = {};
    double x[MAX_RIGIDBODYGAUSS_N] = {};
};

class ERigidBodyQP {
public:
    static constexpr int kMaxPasses = 30;

    // True when f solves the problem for the caller's n x n A (row-major) and b;
    // check first tests A for symmetry and a non-negative diagonal.
    bool ComputeForces(unsigned n, const double* A, const double* b, bool check);
    bool CheckMatrix();
    void DriveToZero(int d);
    void FDirection(int d);
    void MaxStep(int d);

    uint32_t n = 0;
    const double* A = nullptr;
    const double* b = nullptr;
    double a[MAX_RIGIDBODYGAUSS_N] = {};
    uint8_t CL[MAX_RIGIDBODYGAUSS_N] = {};
    uint8_t NC[MAX_RIGIDBODYGAUSS_N] = {};
    double deltaF[MAX_RIGIDBODYGAUSS_N] = {};
    double deltaA[MAX_RIGIDBODYGAUSS_N] = {};
    double s = 0;
    int32_t j = -1;
    uint8_t failed = 0;
    double f[MAX_RIGIDBODYGAUSS_N] = {};
};

extern ERigidBodyGauss RigidBodyGauss;
extern ERigidBodyQP RigidBodyQP;
