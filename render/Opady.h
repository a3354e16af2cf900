// Opady: the rain. A stand-in doing the least until the rain is built.
#pragma once

class Opady {
public:
    virtual ~Opady() = default;

    void Render() {}
};

inline class Opady Opady;
