// What other areas may use of academic integrity: the authorship disclosure and the
// button that turns recording on for the open document.
export { AuthorshipDisclosureDialog, type AuthorshipDisclosureDialogProps } from "./authorship/AuthorshipDisclosureDialog.tsx";
export { EnableAuthorshipButton } from "./authorship/EnableAuthorshipButton.tsx";
