// What other areas may use of the widgets: adding palette commands, or providing the
// work of one the palette lists (the export dialog, the bilingual autocomplete).
export { providePaletteCommandTarget, registerPaletteCommand, type PaletteCommand, type PaletteCommandId } from "./palette/paletteCommands.ts";
