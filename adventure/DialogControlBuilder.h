#pragma once

// Registers the resource manager's builder for the dialogue control 0x70000,
// which needs no archive data. Start-up and tests call it before the first
// fetch.
void RegisterDialogControlBuilder();
