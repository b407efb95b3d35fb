#pragma once
// Marks an English literal for the interface's catalogue template where it is not passed to the
// translator directly (tables of built-in names, texts a tool hands the canvas to draw); it is the
// literal itself. Lives here so that libraries below the interface can mark their texts too.

#define TR_NOOP(text) text
