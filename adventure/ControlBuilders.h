#pragma once

// Registers the resource manager's builders for the button 0x40000, the
// options button 0x50000, the action selector 0x80000, the inventory strip 0x90000, the map button
// 0x500000 and the back button 0x600000. Start-up and tests call it before
// the first fetch.
void RegisterControlBuilders();
