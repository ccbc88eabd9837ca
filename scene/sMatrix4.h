// A 4 by 4 float matrix of the game's math helpers.
#pragma once

struct sMatrix4 {
  float m[4][4] = {};

  void SetZero() {
    for (auto& row : m) {
      for (float& value : row) {
        value = 0.0f;
      }
    }
  }
};
