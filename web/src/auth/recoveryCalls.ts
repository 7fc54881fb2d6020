// The server calls of registration and recovery.
import { z } from "zod";
import { apiClient, type Envelope } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";

const registerAnswer = z.object({
  magicLinkSent: z.boolean().optional(),
  tokens: z
    .object({ accessToken: z.string().min(1), refreshToken: z.string().min(1), expiresIn: z.number().optional() })
    .nullable()
    .optional(),
  signupEventEligible: z.boolean().optional(),
});
export type RegisterAnswer = z.output<typeof registerAnswer>;

export interface RegisterBody {
  email: string;
  password?: string;
  referralCode?: string;
  affiliateClickId?: string;
  captchaToken?: string;
  redirectPath?: string;
  [attribution: string]: unknown;
}

export async function registerAccount(body: RegisterBody): Promise<RegisterAnswer> {
  const path = body.password !== undefined ? apiEndpoints.auth.register : apiEndpoints.auth.passwordlessRegister;
  const res = await apiClient.post<Envelope<unknown>>(path, body);
  return registerAnswer.parse(res.data.data ?? {});
}

export async function requestPasswordReset(email: string, captchaToken: string | null): Promise<void> {
  await apiClient.post(apiEndpoints.auth.forgotPassword, { email, ...(captchaToken ? { captchaToken } : {}) });
}

export async function resetPassword(password: string): Promise<void> {
  await apiClient.post(apiEndpoints.auth.resetPassword, { password });
}

export async function verifyEmailToken(token: string): Promise<void> {
  await apiClient.post(apiEndpoints.auth.verifyEmail, { token });
}

export async function requestLegacyLink(email: string): Promise<void> {
  await apiClient.post(apiEndpoints.auth.legacyRequestMagicLink, { email });
}
