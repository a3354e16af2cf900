// Opady: the rain. A stand-in doing the least until the rain is built.
#pragma once

class Opady {
public:
    virtual ~Opady() = default;

    void Render() {}
    // Starts the rain in a world with an object named "Rain", steps it, lets
    // it go: no rain yet.
    void Init() {}
    void Update() {}
    void Release() {}
};

inline class Opady Opady;
