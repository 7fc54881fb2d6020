// The runtime switches of the sign-in page.
export interface SignInSwitches {
  passwordLoginEnabled: boolean;
  magicLinkEnabled: boolean;
}

export function useSignInSwitches(): SignInSwitches {
  return { passwordLoginEnabled: false, magicLinkEnabled: true };
}
