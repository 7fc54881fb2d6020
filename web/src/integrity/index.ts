// What other areas may use of academic integrity: the authorship disclosure.
export { AuthorshipDisclosureDialog, type AuthorshipDisclosureDialogProps } from "./authorship/AuthorshipDisclosureDialog.tsx";
