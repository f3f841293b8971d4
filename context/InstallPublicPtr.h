// CInstallPublicPtr: a second kind of installation context with nothing of its
// own. The program keeps two of them apart from the main context: the
// function-local instance that holds the single-instance guard for the life of
// the process, and a CSingleton instance from which the installer stage takes
// its temporary folder. Contract as CInstallPublic.
#pragma once

#include "context/InstallPublic.h"

class CInstallPublicPtr : public CInstallPublic {
public:
    CInstallPublicPtr() = default;
    ~CInstallPublicPtr() override = default;
};
