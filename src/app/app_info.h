/*
 * Holds the application's name as one constant for its includers.
 */
#pragma once

inline constexpr const char *kApplicationName = "servora";
