// The catalogue: effect numbers 2 to 85 and the classes that draw them.
#pragma once

class IEffect;

constexpr int EFFECT_ID_FIRST = 2;
constexpr int EFFECT_ID_LAST = 85;

// A new effect object for the catalogue number (owned by the caller), or null outside 2..85.
IEffect* CreateEffect(int nEffectId);
