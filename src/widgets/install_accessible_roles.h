#pragma once

// Gives the shared widgets that paint their own content the role assistive technology expects of
// them: cards are groupings, painted one-line texts and badges are static texts, the spinning
// indicator is a busy progress bar. Their names are their accessible names. Safe to call more than
// once; the shared widgets call it when they are built.
void installAccessibleRoles();
