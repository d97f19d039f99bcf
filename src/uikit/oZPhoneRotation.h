#pragma once

// The turn of the transient views (cover, loupes) while the phone rotates
// the interface itself: +π/2 in landscape left (3), −π/2 in landscape right
// (4), none otherwise or with that rotation off.

float phoneRotationAngle();
