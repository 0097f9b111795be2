#pragma once

// Registers the resource manager's builders for the cursor 0x30000, the font
// 0x200000 and the message box 0x300000. Start-up and tests call it before
// the first fetch.
void RegisterPointerBuilders();
