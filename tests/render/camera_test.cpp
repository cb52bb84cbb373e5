/*
 * Tests for Camera: set normalises up and copies eye into the start and goal, smooth moves
 * approach their goal over fifty step calls and restart from the current place when interrupted,
 * and moves without smoothing apply at once while orbit, pitch and strafe keep the expected
 * distances.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Camera.h"

namespace {

float distance(const Vector& a, const Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

TEST(CameraSet, NormalisesTheUpInThreeDimensions)
{
    Camera cam;
    cam.set(Vector(0, 0, 400), Vector(0, 0, 0), Vector(0, 2, 0));
    EXPECT_FLOAT_EQ(cam.up.x, 0);
    EXPECT_FLOAT_EQ(cam.up.y, 1);
    EXPECT_FLOAT_EQ(cam.up.z, 0);
    EXPECT_FALSE(cam.smooth);
    EXPECT_FLOAT_EQ(cam.goal_eye.z, 400);
    EXPECT_FLOAT_EQ(cam.start_eye.z, 400);

    const Camera tilted(Vector(0, 0, 5), Vector(0, 0, 0), Vector(3, 4, 0));
    // (3, 4, 0) has length 5, so up becomes (0.6, 0.8, 0).
    EXPECT_FLOAT_EQ(tilted.up.x, 0.6f);
    EXPECT_FLOAT_EQ(tilted.up.y, 0.8f);
}

TEST(CameraMotion, SmoothMoveApproachesTheGoalOverFiftySteps)
{
    Camera cam;
    cam.set(Vector(0, 0, 400), Vector(0, 0, 0), Vector(0, 1, 0));
    cam.smooth = true;
    // The move runs along the view direction -z, so the eye and target goals both drop by 10.
    cam.move_forward(10);
    EXPECT_FLOAT_EQ(cam.goal_eye.z, 390);
    EXPECT_FLOAT_EQ(cam.goal_target.z, -10);
    EXPECT_FLOAT_EQ(cam.eye.z, 400);   // nothing moves before the first step

    for (int i = 0; i < 50; ++i)
        cam.step();
    // The last step uses s = 1/50: 9.8 of the 10 units.
    EXPECT_NEAR(cam.eye.z, 390.2f, 1e-3f);
    EXPECT_NEAR(cam.target.z, -9.8f, 1e-3f);
    EXPECT_EQ(cam.steps_left, 0);

    // Once the steps are used up a further step moves nothing, and the start points are set to the
    // goals.
    cam.step();
    EXPECT_NEAR(cam.eye.z, 390.2f, 1e-3f);
    EXPECT_FLOAT_EQ(cam.start_eye.z, 390);
    EXPECT_FLOAT_EQ(cam.start_target.z, -10);
}

TEST(CameraMotion, NewMoveDuringAMoveRestartsFromTheCurrentPlace)
{
    Camera cam;
    cam.set(Vector(0, 0, 400), Vector(0, 0, 0), Vector(0, 1, 0));
    cam.smooth = true;
    cam.move_up(50);
    for (int i = 0; i < 26; ++i)
        cam.step();
    const Vector here = cam.eye;
    // The new move starts from where the eye stands after 26 of the 50 steps and counts 50 steps
    // again.
    cam.move_to(Vector(0, 0, 100), Vector(0, 0, 0));
    EXPECT_FLOAT_EQ(cam.start_eye.y, here.y);
    EXPECT_EQ(cam.steps_left, 50);
}

TEST(CameraMotion, JumpsWhenNotSmoothAndTurnsKeepDistances)
{
    Camera cam;
    cam.set(Vector(0, 0, 400), Vector(0, 0, 0), Vector(0, 1, 0));
    cam.move_forward(10);
    cam.move_forward(10);
    // Without smoothing each move lands at once, so two moves of 10 add up to 20.
    EXPECT_FLOAT_EQ(cam.eye.z, 380);
    EXPECT_FLOAT_EQ(cam.target.z, -20);

    cam.set(Vector(0, 0, 400), Vector(0, 0, 0), Vector(0, 1, 0));
    cam.orbit_horizontal(90);   // right-handed about up: +z turns to +x
    EXPECT_NEAR(cam.eye.x, 400, 1e-2f);
    EXPECT_NEAR(cam.eye.z, 0, 1e-2f);
    EXPECT_NEAR(distance(cam.target, Vector(0, 0, 0)), 0, 1e-4f);

    cam.set(Vector(0, 0, 400), Vector(0, 0, 0), Vector(0, 1, 0));
    cam.pitch(30);
    // Pitch turns the target about the eye: the eye stays, the distance stays 400, and target y
    // becomes -400 sin 30° = -200.
    EXPECT_FLOAT_EQ(cam.eye.z, 400);
    EXPECT_NEAR(distance(cam.eye, cam.target), 400, 1e-2f);
    // The side axis (eye - target) x up is -x: a positive pitch lowers the target.
    EXPECT_NEAR(cam.target.y, -400 * std::sin(float(M_PI) / 6), 1e-2f);

    cam.set(Vector(0, 0, 400), Vector(0, 0, 0), Vector(0, 1, 0));
    cam.strafe(5);   // along up x (target - eye) = -x
    EXPECT_NEAR(cam.eye.x, -5, 1e-4f);
    EXPECT_NEAR(cam.eye.x, cam.target.x, 1e-4f);
}
