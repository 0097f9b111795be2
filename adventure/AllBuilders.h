#pragma once

// Puts every class's builder into the resource managers' table: sprites,
// pointer, fonts and boxes, controls, sound objects, effect masks. Start-up
// and tests call it before the first fetch; a class whose builder is not
// registered yet is fetched as null.
void RegisterAllBuilders();
